#pragma once
// Sends table and function requests the way the UI's client puts them on
// the wire, against a TestServer, and signs up users to send them as.
#include "testing/test_server.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace quorvel::devbackend::testing {

struct Answer {
  bool answered = false;  // false: the connection ended without an answer
  int status = 0;
  httplib::Headers headers;
  std::string body;

  nlohmann::json json() const;
  std::string header(const std::string& name) const;
};

struct SignedUp {
  std::string id;
  std::string token;
};

class TableClient {
 public:
  explicit TableClient(const TestServer& server) : server_(server) {}

  // A confirmed account signed in with a password.
  SignedUp signUp(const std::string& email, const std::string& password = "secret-pass-1");

  // `target` is the path after the server's origin, query form-encoded as
  // the client sends it; an empty token sends the anon key as the bearer.
  Answer send(const std::string& method, const std::string& target, const std::string& token,
              const httplib::Headers& extra = {}, const std::string& body = "") const;

  // The client's table requests: headers by method, as the UI sends them.
  Answer read(const std::string& query, const std::string& token, bool oneRow = false) const;
  Answer insert(const std::string& query, const std::string& token, const nlohmann::json& row,
                bool returnRow = false) const;
  Answer update(const std::string& query, const std::string& token, const nlohmann::json& changes) const;
  Answer remove(const std::string& query, const std::string& token) const;
  Answer aiChat(const std::string& token, const nlohmann::json& body) const;

 private:
  const TestServer& server_;
};

}  // namespace quorvel::devbackend::testing
