/*
 * Exercises rowsFromBody and changesFromBody against the real tasks and assistants tables. One
 * valid body checks identifier lower-casing, null handling and decoding of escaped text. A table
 * of bad bodies then checks the error code that each one produces.
 */
#include "rest/row_input.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::rest {
namespace {

TEST(RowInput, ChecksMembersAndIdentifiers) {
  const Table& tasks = *findTable("tasks");
  auto ok = rowsFromBody(tasks, R"({"user_id":"0B5E1C2A-1D2E-4F00-8A9B-0123456789AB","assistant_id":null,"title":"Q&A: caf\u00e9"})");
  ASSERT_TRUE(std::holds_alternative<std::vector<RowValues>>(ok));
  const auto& row = std::get<std::vector<RowValues>>(ok).at(0);
  ASSERT_EQ(row.size(), 3u);
  for (const auto& cv : row) {
    if (cv.column->name == "user_id") {
      EXPECT_EQ(cv.value, "0b5e1c2a-1d2e-4f00-8a9b-0123456789ab");
    } else if (cv.column->name == "assistant_id") {
      EXPECT_FALSE(cv.value.has_value());
    } else {
      EXPECT_EQ(cv.value, "Q&A: caf\xC3\xA9");
    }
  }

  // An unknown member gives PGRST204, and a malformed or non-string identifier gives 22P02.
  // Anything that isn't a JSON object gives PGRST102, including an array holding a number and an
  // empty body.
  struct Case {
    const char* body;
    const char* code;
  } cases[] = {
      {R"({"title":"x","colour":"red"})", "PGRST204"},
      {R"({"user_id":"u1"})", "22P02"},
      {R"({"user_id":42})", "22P02"},
      {R"(not json)", "PGRST102"},
      {R"("text")", "PGRST102"},
      {R"([{"title":"a"}, 3])", "PGRST102"},
      {"", "PGRST102"},
  };
  for (const auto& c : cases) {
    auto r = rowsFromBody(tasks, c.body);
    ASSERT_TRUE(std::holds_alternative<RestError>(r)) << c.body;
    EXPECT_EQ(std::get<RestError>(r).code, c.code) << c.body;
  }
  // The message names the member first and the table second, with both taken from the request and
  // the schema.
  auto unknown = changesFromBody(*findTable("assistants"), R"({"colour":"red"})");
  ASSERT_TRUE(std::holds_alternative<RestError>(unknown));
  EXPECT_EQ(std::get<RestError>(unknown).message, "Could not find the 'colour' column of 'assistants' in the schema cache");
}

}  // namespace
}  // namespace quorvel::devbackend::rest
