// What every route gets from the server without doing it itself, against a
// bare HttpServer on a loopback port.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "http/server.hpp"

namespace quorvel::devbackend {
namespace {

TEST(HttpServer, AHandlerThatThrowsAnswersTheUnexpectedErrorWithCors) {
  HttpServer server(1024);
  // The handler writes a partial body before throwing, so the test shows the exception handler
  // clears it rather than appending the error JSON to it.
  server.get("/std", [](const Request&, Response& res) {
    res.set_content("half an answer", "text/plain");
    throw std::runtime_error("store failed");
  });
  // Throwing a non-std type reaches the catch-all branch, which must give the same answer.
  server.get("/other", [](const Request&, Response&) { throw 42; });
  // Port 0 lets the system choose a free port, and bind returns the one chosen.
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&server] { server.run(); });

  httplib::Client client("127.0.0.1", port);
  for (const char* path : {"/std", "/other"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 500) << path;
    EXPECT_EQ(nlohmann::json::parse(res->body, nullptr, false),
              nlohmann::json::parse(R"({"code":500,"error_code":"unexpected_failure",
                                        "msg":"Unexpected failure, please check server logs for more information"})"))
        << path << ": " << res->body;
    // Expected even though the answer was built by the exception handler, not by a route.
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*") << path;
  }
  // stop makes run return, so the serving thread can be joined.
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace quorvel::devbackend
