/*
 * Runs ChatCompletionsResponder against an in-process httplib server on a loopback port. The tests
 * check both the request the responder sends and how it maps answers and failures to Reply texts.
 * FakeEndpoint records the Authorization header and parsed body of the latest POST. It answers
 * with the public status_ and reply_, which a test may change between calls.
 */
#include "functions/chat_completions_responder.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quorvel::devbackend::functions {
namespace {

// A tiny chat-completions endpoint: it answers from `reply` and keeps what it got.
class FakeEndpoint {
 public:
  FakeEndpoint() {
    server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
      authorization_ = req.get_header_value("Authorization");
      received_ = nlohmann::json::parse(req.body, nullptr, false);
      res.status = status_;
      res.set_content(reply_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the listen loop has started is lost and join() then
    // waits forever, so only hand the endpoint out once it is running.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() must come before join(), because the listen loop only returns once the server is
  // stopped.
  ~FakeEndpoint() {
    server_.stop();
    thread_.join();
  }
  // Built from the bound port, so it is only valid once the constructor has finished.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions"; }

  // The handler thread reads these fields. Tests set them before calling respond, which blocks
  // until the answer has arrived.
  int status_ = 200;
  std::string reply_;
  std::string authorization_;
  nlohmann::json received_;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Checks the persona's name and context in the system message, the bearer header, the model, and
// that the user message is passed unchanged because task is false.
TEST(ChatCompletionsResponder, SendsThePersonaAndReturnsTheFirstChoice) {
  FakeEndpoint fake;
  fake.reply_ = R"({"choices":[{"message":{"role":"assistant","content":"Lentil curry, 25 minutes."}}]})";
  ChatCompletionsResponder responder({fake.url(), "tiny-model", "sk-test"});
  // The fields are name, role, personality, purpose, category and context in that order. The {}
  // leaves the category absent.
  Persona chef{"Chef Remy", "Kitchen mentor", "Warm", "Plan dinners", {}, "The family is vegetarian."};
  auto reply = responder.respond({"Dinner idea?", chef});
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, "Lentil curry, 25 minutes.");
  EXPECT_EQ(fake.authorization_, "Bearer sk-test");
  EXPECT_EQ(fake.received_["model"], "tiny-model");
  const auto& messages = fake.received_["messages"];
  ASSERT_EQ(messages.size(), 2u);
  auto system = messages[0]["content"].get<std::string>();
  EXPECT_NE(system.find("Chef Remy"), std::string::npos);
  EXPECT_NE(system.find("The family is vegetarian."), std::string::npos);
  EXPECT_EQ(messages[1], (nlohmann::json{{"role", "user"}, {"content", "Dinner idea?"}}));
}

// Each case maps an upstream status and body to the exact failure text. Each case also checks that
// the API key is absent from the text.
TEST(ChatCompletionsResponder, TurnsUpstreamFailuresIntoReadableTexts) {
  struct Case {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      {401, R"({"error":{"message":"Invalid API key"}})", "The AI provider answered with status 401: Invalid API key."},
      {500, "oops", "The AI provider answered with status 500."},
      {200, "not json", "The AI provider sent an answer that could not be read."},
      {200, R"({"choices":[]})", "The AI provider sent an answer that could not be read."},
  };
  // One endpoint serves every case, since status_ and reply_ are reassigned before each call.
  FakeEndpoint fake;
  ChatCompletionsResponder responder({fake.url(), "m", "sk-secret"});
  for (const auto& c : cases) {
    fake.status_ = c.status;
    fake.reply_ = c.body;
    auto reply = responder.respond({"hi", std::nullopt});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, c.text);
    EXPECT_EQ(reply.text.find("sk-secret"), std::string::npos);
  }
  // Takes the URL of a second endpoint whose server is stopped and joined when its scope ends.
  std::string closedUrl = fake.url();
  {
    FakeEndpoint other;
    closedUrl = other.url();
  }
  auto unreachable = ChatCompletionsResponder({closedUrl, "m", ""}).respond({"hi", std::nullopt});
  EXPECT_FALSE(unreachable.ok);
  EXPECT_EQ(unreachable.text, "The AI provider could not be reached. Please try again in a moment.");
  // The ftp scheme is refused by splitUrl before any connection is tried.
  EXPECT_FALSE(ChatCompletionsResponder({"ftp://x", "m", ""}).respond({"hi", std::nullopt}).ok);
}

}  // namespace
}  // namespace quorvel::devbackend::functions
