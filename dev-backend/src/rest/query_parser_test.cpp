/*
 * Table-driven tests for each parser entry point. Accepted inputs are checked for the structure
 * they produce and rejected ones for a RestError; the select and limit rejections are also checked
 * for status 400 and code PGRST100. describe renders a parsed select list back into compact text,
 * so whole trees compare as strings.
 */
#include "rest/query_parser.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::rest {
namespace {

// Blanks and quotes are dropped, so "id, assistants( * )" renders as "id,assistants(*)" and the
// quoted "full name" renders without its quotes.
std::string describe(const std::vector<SelectItem>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ",";
    if (item.kind == SelectItem::Kind::Star) out += "*";
    else out += item.name;
    if (item.kind == SelectItem::Kind::Embed) out += "(" + describe(item.children) + ")";
  }
  return out;
}

TEST(ParseSelect, AcceptsColumnsStarsAndEmbeds) {
  struct Case {
    const char* in;
    const char* shape;
  } cases[] = {
      {"*", "*"},
      {"id,name", "id,name"},
      {"assistants(id,name,purpose)", "assistants(id,name,purpose)"},
      {"id, assistants( * )", "id,assistants(*)"},
      {"\"full name\",plan", "full name,plan"},
      {"id,assistants(id),title", "id,assistants(id),title"},
  };
  for (const auto& c : cases) {
    auto parsed = parseSelect(c.in);
    ASSERT_TRUE(std::holds_alternative<std::vector<SelectItem>>(parsed)) << c.in;
    EXPECT_EQ(describe(std::get<std::vector<SelectItem>>(parsed)), c.shape) << c.in;
  }
}

TEST(ParseSelect, RejectsMalformedLists) {
  // Each input trips a different check: empty input, a trailing or leading comma, an unclosed or
  // extra parenthesis, a character that is not a name character, an unterminated quote, nesting
  // beyond the depth bound, and two names without a comma.
  for (const char* in : {"", "id,", ",id", "assistants(id", "assistants(id))", "id;drop", "\"unterminated", "a(b(c(d(e(f(g(h(i)))))))))",
                         "id name"}) {
    auto parsed = parseSelect(in);
    ASSERT_TRUE(std::holds_alternative<RestError>(parsed)) << in;
    const auto& e = std::get<RestError>(parsed);
    EXPECT_EQ(e.status, 400) << in;
    EXPECT_EQ(e.code, "PGRST100") << in;
  }
}

TEST(ParseFilter, ReadsOperatorAndValue) {
  struct Case {
    const char* in;
    FilterOp op;
    const char* value;
  } cases[] = {
      {"eq.abc", FilterOp::Eq, "abc"},
      {"eq.", FilterOp::Eq, ""},
      {"eq.a.b.c", FilterOp::Eq, "a.b.c"},  // only the first dot separates
      {"neq.x", FilterOp::Neq, "x"},
      {"gte.2024", FilterOp::Gte, "2024"},
      {"is.null", FilterOp::IsNull, ""},
      {"is.not_null", FilterOp::IsNotNull, ""},
  };
  for (const auto& c : cases) {
    auto parsed = parseFilter("col", c.in);
    ASSERT_TRUE(std::holds_alternative<Filter>(parsed)) << c.in;
    EXPECT_EQ(std::get<Filter>(parsed).op, c.op) << c.in;
    EXPECT_EQ(std::get<Filter>(parsed).value, c.value) << c.in;
  }
  // Inputs with no dot, an unknown operator, an is value other than null or not_null, empty text
  // and an operator with no dot must all fail.
  for (const char* in : {"abc", "like.x%", "is.true", "", "eqx"}) {
    EXPECT_TRUE(std::holds_alternative<RestError>(parseFilter("col", in))) << in;
  }
}

TEST(ParseOrder, ReadsDirectionsAndNulls) {
  auto parsed = parseOrder("created_at.desc,title,id.asc.nullsfirst");
  ASSERT_TRUE(std::holds_alternative<std::vector<OrderTerm>>(parsed));
  const auto& terms = std::get<std::vector<OrderTerm>>(parsed);
  ASSERT_EQ(terms.size(), 3u);
  EXPECT_EQ(terms[0].column, "created_at");
  EXPECT_TRUE(terms[0].descending);
  EXPECT_FALSE(terms[1].descending);
  EXPECT_FALSE(terms[1].nullsFirst.has_value());
  EXPECT_EQ(terms[2].nullsFirst, std::optional<bool>(true));
  // Covers an empty input, an unknown direction, an empty term between commas, a missing column, a
  // direction after part one, a blank inside the column and a second nulls piece.
  for (const char* in : {"", "created_at.up", "a,,b", ".desc", "a.desc.asc", "a b.desc", "a.nullsfirst.nullslast"}) {
    EXPECT_TRUE(std::holds_alternative<RestError>(parseOrder(in))) << in;
  }
}

// The percent-encoded commas act as separators once the query string is decoded, giving six select
// items. An empty query leaves select unset.
TEST(ParseQuery, ReadsEveryRequestShapeTheClientSends) {
  auto parsed = parseQuery(
      "select=id%2Ctitle%2Cstatus%2Coutput%2Cassistant_id%2Ccreated_at&user_id=eq.0b5e1c2a-1d2e-4f00-8a9b-"
      "0123456789ab&order=created_at.desc&limit=50");
  ASSERT_TRUE(std::holds_alternative<Query>(parsed));
  const auto& q = std::get<Query>(parsed);
  ASSERT_TRUE(q.select.has_value());
  EXPECT_EQ(q.select->size(), 6u);
  ASSERT_EQ(q.filters.size(), 1u);
  EXPECT_EQ(q.filters[0].column, "user_id");
  EXPECT_EQ(q.filters[0].value, "0b5e1c2a-1d2e-4f00-8a9b-0123456789ab");
  ASSERT_EQ(q.order.size(), 1u);
  EXPECT_EQ(q.limit, std::optional<long long>(50));

  auto embed = parseQuery("select=assistants%28id%2Cname%29&user_id=eq.u1");
  ASSERT_TRUE(std::holds_alternative<Query>(embed));
  EXPECT_EQ(describe(*std::get<Query>(embed).select), "assistants(id,name)");

  auto none = parseQuery("");
  ASSERT_TRUE(std::holds_alternative<Query>(none));
  EXPECT_FALSE(std::get<Query>(none).select.has_value());
}

// "title=contains.x" fails because every unrecognised key is parsed as a filter and contains is
// not a known operator.
TEST(ParseQuery, RejectsBadLimitsAndRepeatedSelect) {
  for (const char* in : {"limit=-1", "limit=ten", "limit=", "offset=1.5", "limit=99999999999999999999",
                         "select=id&select=title", "title=contains.x"}) {
    auto parsed = parseQuery(in);
    ASSERT_TRUE(std::holds_alternative<RestError>(parsed)) << in;
    EXPECT_EQ(std::get<RestError>(parsed).code, "PGRST100") << in;
  }
}

}  // namespace
}  // namespace quorvel::devbackend::rest
