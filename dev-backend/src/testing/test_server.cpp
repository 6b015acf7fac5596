/*
 * Runs an App on a background thread for tests, with every spdlog line sent to a string stream the
 * object owns. The constructor installs that logger before building the App and restores the
 * previous one if construction throws. The destructor stops and joins the server thread unless
 * stop_and_take_log() already did, destroys the App, and then installs a logger with no sinks so
 * that nothing writes into the stream afterwards.
 */
#include "testing/test_server.hpp"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace quorvel::devbackend::testing {

Config TestServer::default_config() {
  Config c;
  c.listen_host = "127.0.0.1";
  // Port 0 lets the system pick a free port.
  c.listen_port = 0;
  c.db_path = ":memory:";
  c.dev_endpoints = true;
  c.password_hash_iterations = 1000;  // keeps tests fast; the format carries the count
  return c;
}

TestServer::TestServer(Config config) : clock_(1'800'000'000), log_(std::make_shared<std::ostringstream>()) {
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*log_);
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
  try {
    app_ = std::make_unique<App>(std::move(config), clock_);
  } catch (...) {
    // The sink writes into this object's stream, which dies with the failed
    // construction; a server still running would log into freed memory.
    spdlog::set_default_logger(std::move(previous));
    throw;
  }
  anon_key_ = app_->anon_key();
  thread_ = std::thread([this] { app_->run(); });
}

TestServer::~TestServer() {
  if (!stopped_) {
    app_->stop();
    thread_.join();
  }
  // The App is destroyed before the logger is swapped, so any lines it writes while shutting down
  // still land in the captured stream.
  app_.reset();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("idle"));
}

std::string TestServer::stop_and_take_log() {
  if (!stopped_) {
    app_->stop();
    thread_.join();
    stopped_ = true;
  }
  // Flushed so that lines still buffered in the logger reach the stream before it is read.
  spdlog::default_logger()->flush();
  return log_->str();
}

httplib::Client TestServer::client() const {
  httplib::Client c("127.0.0.1", port());
  c.set_default_headers({{"apikey", anon_key_}});
  return c;
}

httplib::Client TestServer::bare_client() const { return httplib::Client("127.0.0.1", port()); }

httplib::Result TestServer::post_json(const std::string& path, const nlohmann::json& body,
                                      const httplib::Headers& headers) const {
  auto c = client();
  return c.Post(path.c_str(), headers, body.dump(), "application/json");
}

nlohmann::json body_json(const httplib::Result& result) {
  if (!result) return nullptr;
  return nlohmann::json::parse(result->body, nullptr, false);
}

}  // namespace quorvel::devbackend::testing
