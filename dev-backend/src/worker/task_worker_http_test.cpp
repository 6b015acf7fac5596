// The task worker against a real server: a new task moves on to
// "in_progress" and then "done" with an output.
#include "testing/table_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace quorvel::devbackend::testing {
namespace {

TEST(TaskWorkerHttp, WorksEachNewTaskThroughToDone) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  // Start delay 0 and finish delay 1500 ms, so the task starts on the worker's next pass and stays
  // in progress long enough for the 50 ms polling below to see it.
  ASSERT_EQ(server.post_json("/_dev/worker", {{"start_ms", 0}, {"finish_ms", 1500}})->status, 200);
  // The assistant is inserted with its row returned, so that its id can link the task.
  auto assistant = tables.insert("assistants?select=*", ana.token,
                                 {{"name", "Scribe"}, {"owner_id", ana.id}, {"role", "Writing partner"}}, true);
  tables.insert("tasks", ana.token,
                {{"user_id", ana.id}, {"assistant_id", assistant.json()["id"]}, {"title", "Write a note about the launch"}});

  // The comma is written already encoded, as the client sends its targets.
  const std::string query = "tasks?select=status%2Coutput&user_id=eq." + ana.id;
  std::set<std::string> seen;
  nlohmann::json last;
  // After 20 s the loop gives up and the checks below fail.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    last = tables.read(query, ana.token).json()[0];
    seen.insert(last["status"].get<std::string>());
    if (last["status"] == "done") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(last["status"], "done");
  EXPECT_TRUE(seen.count("in_progress"));
  ASSERT_TRUE(last["output"].is_string());
  EXPECT_NE(last["output"].get<std::string>().find("the launch"), std::string::npos) << last["output"];
}

}  // namespace
}  // namespace quorvel::devbackend::testing
