/*
 * Runs query strings through parseQuery and planQuery together. It checks the planned shape, the
 * default placement of nulls, and the exact status, code and message the hosted service would give
 * for unknown columns, missing relationships, bad identifiers and malformed selects.
 */
#include "rest/read_plan.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::rest {
namespace {

// The table names passed in must exist in the schema, since the findTable result is dereferenced.
std::variant<ReadPlan, RestError> plan(const char* table, const char* query) {
  auto parsed = parseQuery(query);
  if (auto* e = std::get_if<RestError>(&parsed)) return *e;
  return planQuery(*findTable(table), std::get<Query>(parsed));
}

TEST(PlanQuery, ResolvesNamesAgainstTheSchema) {
  auto p = plan("workforce_items", "select=assistants%28id%2Cname%29&user_id=eq.0B5E1C2A1D2E4F008A9B0123456789AB");
  ASSERT_TRUE(std::holds_alternative<ReadPlan>(p));
  const auto& rp = std::get<ReadPlan>(p);
  ASSERT_EQ(rp.outputs.size(), 1u);
  ASSERT_NE(rp.outputs[0].embed, nullptr);
  EXPECT_EQ(rp.outputs[0].embedColumns.size(), 2u);
  // Identifiers are compared in their canonical form.
  EXPECT_EQ(rp.filters.at(0).value, "0b5e1c2a-1d2e-4f00-8a9b-0123456789ab");

  auto all = plan("quorvnest_chats", "");
  ASSERT_TRUE(std::holds_alternative<ReadPlan>(all));
  // Reading with no select yields one output per column of quorvnest_chats, which has four here.
  EXPECT_EQ(std::get<ReadPlan>(all).outputs.size(), 4u);

  auto sorted = plan("tasks", "order=created_at.desc,title");
  ASSERT_TRUE(std::holds_alternative<ReadPlan>(sorted));
  EXPECT_TRUE(std::get<ReadPlan>(sorted).order[0].nullsFirst);   // descending: nulls first
  EXPECT_FALSE(std::get<ReadPlan>(sorted).order[1].nullsFirst);  // ascending: nulls last
}

// The last two cases fail in the parser before planning, and their messages are not compared. The
// decoded select "id;delete" holds a character that is not a name character. The decoded
// "\"id\"\"" leaves a stray quote after a quoted name.
TEST(PlanQuery, NamesTheFaultTheServiceWould) {
  struct Case {
    const char* table;
    const char* query;
    int status;
    const char* code;
    const char* message;
  } cases[] = {
      {"tasks", "select=id%2Cnope", 400, "42703", "column tasks.nope does not exist"},
      {"tasks", "nope=eq.1", 400, "42703", "column tasks.nope does not exist"},
      {"tasks", "order=nope.asc", 400, "42703", "column tasks.nope does not exist"},
      {"workforce_items", "select=assistants%28nope%29", 400, "42703", "column assistants.nope does not exist"},
      {"quorvnest_chats", "select=assistants%28id%29", 400, "PGRST200",
       "Could not find a relationship between 'quorvnest_chats' and 'assistants' in the schema cache"},
      {"tasks", "id=eq.not-a-uuid", 400, "22P02", "invalid input syntax for type uuid: \"not-a-uuid\""},
      {"tasks", "select=id%3Bdelete", 400, "PGRST100", nullptr},
      {"tasks", "select=%22id%22%22", 400, "PGRST100", nullptr},
  };
  for (const auto& c : cases) {
    auto p = plan(c.table, c.query);
    ASSERT_TRUE(std::holds_alternative<RestError>(p)) << c.query;
    const auto& e = std::get<RestError>(p);
    EXPECT_EQ(e.status, c.status) << c.query;
    EXPECT_EQ(e.code, c.code) << c.query;
    if (c.message) {
      EXPECT_EQ(e.message, c.message) << c.query;
    }
  }
}

// These cases expect either the hyphenated form in any letter case or 32 bare hex digits,
// normalised to lowercase with hyphens. They expect a wrong length, a non-hex character, a
// misplaced hyphen and arbitrary text to be refused.
TEST(CanonicalUuid, AcceptsTheUsualSpellingsOnly) {
  EXPECT_EQ(canonicalUuid("0B5E1C2A-1D2E-4F00-8A9B-0123456789AB"), "0b5e1c2a-1d2e-4f00-8a9b-0123456789ab");
  EXPECT_EQ(canonicalUuid("0b5e1c2a1d2e4f008a9b0123456789ab"), "0b5e1c2a-1d2e-4f00-8a9b-0123456789ab");
  for (const char* bad : {"", "0b5e1c2a-1d2e-4f00-8a9b-0123456789a", "0b5e1c2a-1d2e-4f00-8a9b-0123456789ag",
                          "0b5e1c2a1-d2e-4f00-8a9b-0123456789ab", "' OR 1=1 --"})
    EXPECT_FALSE(canonicalUuid(bad).has_value()) << bad;
}

}  // namespace
}  // namespace quorvel::devbackend::rest
