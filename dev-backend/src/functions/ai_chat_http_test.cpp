// The `ai-chat` function over real HTTP.
#include "testing/table_client.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvel::devbackend::testing {
namespace {

using nlohmann::json;

// Checks the general assistant and a user's own assistant whose context appears in its reply. It
// then checks that an edit to that context shows in the next reply, and that a table of refusals
// each come back with a JSON error.
TEST(AiChatHttp, RepliesAsTheGeneralAssistantOrAsAReadableAssistant) {
  TestServer server;
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  SignedUp ben = tables.signUp("ben@example.com");

  auto general = tables.aiChat(ana.token, {{"message", "hello"}, {"assistantId", nullptr}});
  EXPECT_EQ(general.status, 200);
  EXPECT_EQ(general.header("Content-Type").rfind("application/json", 0), 0u);
  ASSERT_TRUE(general.json()["reply"].is_string());
  EXPECT_FALSE(general.json()["reply"].get<std::string>().empty());

  auto created = tables.insert("assistants?select=*", ana.token,
                               {{"name", "Chef Remy"}, {"owner_id", ana.id}, {"role", "Kitchen mentor"},
                                {"context", "The pantry has lentils and rice."}},
                               true);
  // The insert's answer carries the new row, and its id is used by every later call against this
  // assistant.
  const std::string id = created.json()["id"];
  auto asChef = tables.aiChat(ana.token, {{"message", "What can I cook with lentils?"}, {"assistantId", id}});
  EXPECT_EQ(asChef.status, 200);
  const std::string reply = asChef.json()["reply"];
  EXPECT_NE(reply.find("The pantry has lentils and rice."), std::string::npos) << reply;

  // The knowledge is read for every reply, so an edit shows at once.
  tables.update("assistants?id=eq." + id, ana.token, {{"context", "The pantry now has only lentils and pasta."}});
  auto edited = tables.aiChat(ana.token, {{"message", "What can I cook with lentils?"}, {"assistantId", id}});
  EXPECT_NE(edited.json()["reply"].get<std::string>().find("only lentils and pasta"), std::string::npos);

  // Each request is sent while the array is built, before any check runs. The cases are an empty
  // token, an unverifiable token, another user's assistant (404), a non-id assistantId, a missing
  // message and a non-object body.
  struct Case {
    const char* name;
    Answer answer;
    int status;
  } failures[] = {
      {"anon key", tables.aiChat("", {{"message", "hi"}, {"assistantId", nullptr}}), 401},
      {"bad token", tables.aiChat("x.y.z", {{"message", "hi"}, {"assistantId", nullptr}}), 401},
      {"another user's draft", tables.aiChat(ben.token, {{"message", "hi"}, {"assistantId", id}}), 404},
      {"not an id", tables.aiChat(ana.token, {{"message", "hi"}, {"assistantId", "chef"}}), 400},
      {"no message", tables.aiChat(ana.token, {{"assistantId", nullptr}}), 400},
      {"not an object", tables.send("POST", "/functions/v1/ai-chat", ana.token, {}, "[1]"), 400},
  };
  // Besides the status, every failure must still carry a JSON object with a string error member.
  for (const auto& f : failures) {
    EXPECT_EQ(f.answer.status, f.status) << f.name;
    ASSERT_TRUE(f.answer.json().is_object()) << f.name << ": " << f.answer.body;
    EXPECT_TRUE(f.answer.json()["error"].is_string()) << f.name << ": " << f.answer.body;
  }
}

TEST(AiChatHttp, AnswersItsPreflightForThePageOrigin) {
  TestServer server;
  httplib::Client client("127.0.0.1", server.port());
  // Sends the preflight a browser page would send, with the headers its client asks for. Any
  // status below 300 passes, and the answer must allow authorization and name an allowed origin.
  auto preflight = client.Options("/functions/v1/ai-chat",
                                  {{"Origin", "quorvel://localhost"},
                                   {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "authorization, x-client-info, apikey, content-type"}});
  ASSERT_TRUE(preflight);
  EXPECT_LT(preflight->status, 300);
  auto allowed = preflight->get_header_value("Access-Control-Allow-Headers");
  EXPECT_NE(allowed.find("authorization"), std::string::npos) << allowed;
  EXPECT_FALSE(preflight->get_header_value("Access-Control-Allow-Origin").empty());
}

TEST(AiChatHttp, AnUpstreamFailureBecomesAReadableError) {
  // A chat-completions endpoint that is down: nothing listens on its port.
  int closedPort = 0;
  {
    // Binding with the zeroed sin_port lets the system choose a free port, and getsockname reads
    // which port it chose. Closing the socket leaves that port with nothing listening, so
    // connecting to it fails.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    closedPort = ntohs(address.sin_port);
    close(fd);
  }
  std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/v1/chat/completions";
  // setenv is process-wide, so the variable is set just around the server's construction and
  // removed right after. This keeps it from reaching other tests in the same process.
  setenv("QUORVEL_DEV_AI_URL", url.c_str(), 1);
  TestServer server;
  unsetenv("QUORVEL_DEV_AI_URL");
  TableClient tables(server);
  SignedUp ana = tables.signUp("ana@example.com");
  auto answer = tables.aiChat(ana.token, {{"message", "hi"}, {"assistantId", nullptr}});
  // The connection failure comes back as a 502 with a fixed, user-facing message and no connection
  // details.
  EXPECT_EQ(answer.status, 502);
  EXPECT_EQ(answer.json(), (json{{"error", "The AI provider could not be reached. Please try again in a moment."}}));
}

}  // namespace
}  // namespace quorvel::devbackend::testing
