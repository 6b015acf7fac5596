#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"

namespace quorvel::devbackend::testing {

// A real server on an ephemeral loopback port over a fresh in-memory
// database, serving on its own thread, with a clock the test moves and the
// request log captured.
class TestServer {
 public:
  static Config default_config();
  explicit TestServer(Config config = default_config());
  ~TestServer();

  ManualClock& clock() { return clock_; }
  int port() const { return app_->port(); }
  const std::string& url() const { return app_->public_url(); }
  const std::string& anon_key() const { return anon_key_; }
  // Stops the server, so that every request's log line is written, and
  // returns the whole log.
  std::string stop_and_take_log();

  // A client that sends the anon key as `apikey`, as every API caller does.
  httplib::Client client() const;
  // A client that sends nothing of its own.
  httplib::Client bare_client() const;

  // POST a JSON body with the apikey (and any extra headers).
  httplib::Result post_json(const std::string& path, const nlohmann::json& body,
                            const httplib::Headers& headers = {}) const;

 private:
  ManualClock clock_;
  std::shared_ptr<std::ostringstream> log_;
  std::unique_ptr<App> app_;
  std::string anon_key_;
  std::thread thread_;
  bool stopped_ = false;
};

// The JSON body of an answer; null when it isn't JSON.
nlohmann::json body_json(const httplib::Result& result);

}  // namespace quorvel::devbackend::testing
