// Fault rules applied by the real server.
#include "testing/table_client.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend::testing {
namespace {

using nlohmann::json;

// Checks the rule through the real server. The insert is a POST, so the GET-only rule leaves it
// alone. The two reads get 503 with Retry-After, and the third read succeeds and sees the inserted
// row.
TEST(FaultsHttp, A503WithRetryAfterFiresTheGivenNumberOfTimes) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  auto added = server.post_json("/_dev/faults", {{"method", "GET"}, {"path", "/rest/v1/quorvnest_chats"},
                                                 {"status", 503}, {"retry_after", "2"}, {"times", 2}});
  ASSERT_EQ(added->status, 201);

  const std::string listChats = "quorvnest_chats?select=id%2Ctitle%2Ccreated_at&order=created_at.desc";
  EXPECT_EQ(tables.insert("quorvnest_chats", ana.token, {{"user_id", ana.id}, {"title", "t"}}).status, 201);
  for (int i = 0; i < 2; ++i) {
    auto failed = tables.read(listChats, ana.token);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.header("Retry-After"), "2");
  }
  auto ok = tables.read(listChats, ana.token);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.json().size(), 1u);
  // The listing reports two firings, so the successful third read did not count against the rule.
  EXPECT_EQ(body_json(server.client().Get("/_dev/faults"))[0]["fired"], 2);
}

TEST(FaultsHttp, ADroppedConnectionIsNoAnswer) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  // No method is given, so the POST to the function matches. times defaults to 1, so the next call
  // goes through with a 200.
  server.post_json("/_dev/faults", {{"path", "/functions/v1/ai-chat"}, {"drop", true}});
  auto dropped = tables.aiChat(ana.token, {{"message", "hi"}, {"assistantId", nullptr}});
  EXPECT_FALSE(dropped.answered);
  auto next = tables.aiChat(ana.token, {{"message", "hi"}, {"assistantId", nullptr}});
  EXPECT_EQ(next.status, 200);
}

TEST(FaultsHttp, ResetEmptiesTheDatabaseAndForgetsRules) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  tables.insert("quorvnest_chats", ana.token, {{"user_id", ana.id}, {"title", "t"}});
  // With times 5, this rule would still fail later reads on /rest/v1/ unless reset clears it.
  server.post_json("/_dev/faults", {{"path", "/rest/v1/"}, {"status", 500}, {"times", 5}});
  // After reset the rule listing is empty and the old password no longer signs in, because the
  // account is gone with the data.
  EXPECT_EQ(server.post_json("/_dev/reset", json::object())->status, 204);
  EXPECT_EQ(body_json(server.client().Get("/_dev/faults")), json::array());
  auto signIn = server.post_json("/auth/v1/token?grant_type=password",
                                 {{"email", "ana@example.com"}, {"password", "secret-pass-1"}});
  EXPECT_EQ(signIn->status, 400);
  // Signing up again with the same email gives a fresh account that finds no chats.
  SignedUp again = tables.signUp("ana@example.com");
  EXPECT_EQ(tables.read("quorvnest_chats?select=id", again.token).json(), json::array());
}

TEST(FaultsHttp, DevEndpointsNeedTheSwitch) {
  auto config = TestServer::default_config();
  config.dev_endpoints = false;
  TestServer server(config);
  // Without the switch the dev routes are never registered, so they answer 404.
  EXPECT_EQ(server.post_json("/_dev/reset", json::object())->status, 404);
  EXPECT_EQ(server.post_json("/_dev/faults", {{"path", "/rest/v1/"}, {"status", 500}})->status, 404);
}

}  // namespace
}  // namespace quorvel::devbackend::testing
