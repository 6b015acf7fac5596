// `--seed demo` against a real server and database file.
#include "seed/demo_seed.hpp"
#include "testing/table_client.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace quorvel::devbackend::testing {
namespace {

using nlohmann::json;

// Each member holds the JSON array of one table read, so the first and second server starts can be
// compared member by member.
struct DemoView {
  json profile, owned, workforce, tasks, chats;
};

// Signs in with the same credentials seedDemo uses, because both go through demoAccount and its
// environment variable, then reads five tables with the resulting access token. The filters encode
// commas and parentheses as %2C, %28 and %29.
DemoView signInAndLook(const TestServer& server) {
  auto demo = seed::demoAccount();
  auto session = body_json(server.post_json("/auth/v1/token?grant_type=password",
                                            {{"email", demo.email}, {"password", demo.password}}));
  TableClient tables(server);
  const std::string token = session["access_token"];
  const std::string id = session["user"]["id"];
  return {tables.read("profiles?select=plan%2Cbilling_cycle%2Cfull_name&id=eq." + id, token, true).json(),
          tables.read("assistants?select=id%2Cname%2Cstatus%2Cowner_id&owner_id=eq." + id, token).json(),
          tables.read("workforce_items?select=assistants%28id%2Cname%2Cowner_id%29&user_id=eq." + id, token).json(),
          tables.read("tasks?select=status%2Coutput&user_id=eq." + id, token).json(),
          tables.read("quorvnest_chats?select=id%2Ctitle", token).json()};
}

TEST(DemoSeed, FillsAWorkspaceOnceAndOnlyOnce) {
  // A directory named after the process id keeps the database file apart from other runs of this
  // test.
  auto dir = std::filesystem::temp_directory_path() / ("quorvel-seed-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto config = TestServer::default_config();
  config.db_path = (dir / "dev.sqlite3").string();
  config.seed = "demo";

  DemoView first;
  {
    // The block scope stops this server before the second one opens the same database file.
    TestServer server(config);
    first = signInAndLook(server);
    const std::string log = server.stop_and_take_log();
    EXPECT_NE(log.find("demo data created"), std::string::npos) << log;
    // The log must report the outcome of seeding but must never contain the demo password.
    EXPECT_EQ(log.find(seed::demoAccount().password), std::string::npos) << log;
  }
  EXPECT_EQ(first.profile["plan"], "pro");
  EXPECT_EQ(first.profile["billing_cycle"], "monthly");
  std::set<std::string> ownStatuses;
  for (const auto& a : first.owned) ownStatuses.insert(a["status"]);
  EXPECT_EQ(ownStatuses, (std::set<std::string>{"draft", "published"}));
  bool othersInWorkforce = false;
  for (const auto& w : first.workforce)
    othersInWorkforce = othersInWorkforce || w["assistants"]["owner_id"] != first.owned[0]["owner_id"];
  EXPECT_TRUE(othersInWorkforce);
  std::set<std::string> taskStatuses;
  for (const auto& t : first.tasks) taskStatuses.insert(t["status"]);
  EXPECT_TRUE(taskStatuses.count("done"));
  EXPECT_GE(taskStatuses.size(), 2u);
  EXPECT_GE(first.chats.size(), 2u);

  // A second start over the same database adds nothing.
  {
    // Starting again with seed "demo" runs seedDemo over the filled file. Owned assistants,
    // workforce and chats must match exactly, and tasks only by count.
    TestServer server(config);
    DemoView second = signInAndLook(server);
    EXPECT_EQ(second.owned, first.owned);
    EXPECT_EQ(second.workforce, first.workforce);
    EXPECT_EQ(second.chats, first.chats);
    EXPECT_EQ(second.tasks.size(), first.tasks.size());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::devbackend::testing
