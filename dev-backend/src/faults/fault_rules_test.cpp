/*
 * Tests rule parsing and matching without a server. A rule fires only on its method and path
 * prefix, and only for its given number of times. A rule without a method skips OPTIONS, and rules
 * that cannot mean anything are refused with an error text.
 */
#include "faults/fault_rules.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::faults {
namespace {

// Expects valid text; for a bad rule the EXPECT fails and std::get then throws
// std::bad_variant_access.
FaultRule parse(const char* text) {
  auto parsed = ruleFromJson(nlohmann::json::parse(text));
  EXPECT_TRUE(std::holds_alternative<FaultRule>(parsed)) << text;
  return std::get<FaultRule>(parsed);
}

TEST(FaultRules, FiresTheGivenNumberOfTimesOnMatchingRequestsOnly) {
  FaultRules rules;
  // The lower-case method and integer retry_after test normalisation: "get" matches GET, and 2
  // comes back as "2".
  rules.add(parse(R"({"method":"get","path":"/rest/v1/tasks","status":503,"retry_after":2,"times":2})"));
  EXPECT_FALSE(rules.take("POST", "/rest/v1/tasks"));
  EXPECT_FALSE(rules.take("GET", "/rest/v1/quorvnest_chats"));
  auto first = rules.take("GET", "/rest/v1/tasks");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->retryAfter, "2");
  EXPECT_TRUE(rules.take("GET", "/rest/v1/tasks"));
  // The third matching take finds the rule used up after its two firings.
  EXPECT_FALSE(rules.take("GET", "/rest/v1/tasks"));
  EXPECT_EQ(rules.list()[0]["fired"], 2);

  // Without a method a rule matches anything but a preflight.
  rules.add(parse(R"({"path":"/functions/v1/","drop":true})"));
  EXPECT_FALSE(rules.take("OPTIONS", "/functions/v1/ai-chat"));
  EXPECT_TRUE(rules.take("POST", "/functions/v1/ai-chat")->drop);
  rules.clear();
  EXPECT_TRUE(rules.list().empty());
}

TEST(FaultRules, RejectsRulesThatCannotMeanAnything) {
  // Each text breaks one check in ruleFromJson. The cases are no action, no path, a path without a
  // leading slash, status with drop, and status out of range. The rest are times 0, a string
  // status, a negative delay, an unknown member and a non-object.
  for (const char* text : {R"({"path":"/rest/v1/"})", R"({"status":503})", R"({"path":"rest","status":503})",
                           R"({"path":"/x","status":503,"drop":true})", R"({"path":"/x","status":42})",
                           R"({"path":"/x","status":503,"times":0})", R"({"path":"/x","status":"503"})",
                           R"({"path":"/x","delay_ms":-5})", R"({"path":"/x","status":503,"colour":1})", "[]"}) {
    auto parsed = ruleFromJson(nlohmann::json::parse(text));
    EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
  }
}

}  // namespace
}  // namespace quorvel::devbackend::faults
