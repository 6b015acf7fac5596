#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quorvel::devbackend {

// Which service's error shape a failure is rendered in. The client reads
// each service's errors differently, so the shape is part of the contract.
enum class ErrorStyle {
  Auth,     // the authentication service (two body formats, by API version)
  Gateway,  // the API gateway in front of every service (apikey checks)
  Rest,     // the table service: code, details, hint, message
};

// A failure that reaches the client. Services return these as values; the
// one renderer in http/error_renderer turns them into responses.
struct ApiError {
  int status = 500;
  std::string code;     // machine-readable error code, e.g. "invalid_credentials"
  std::string message;  // human-readable text shown to the user as is
  ErrorStyle style = ErrorStyle::Auth;
  nlohmann::json extra = nlohmann::json::object();  // extra members, e.g. weak_password
  std::string details;  // Rest style only
  std::string hint;     // Rest style only
};

namespace errors {

inline ApiError auth(int status, std::string code, std::string message) {
  ApiError e;
  e.status = status;
  e.code = std::move(code);
  e.message = std::move(message);
  return e;
}
inline ApiError validation(std::string message) {
  return auth(400, "validation_failed", std::move(message));
}
inline ApiError bad_json(const std::string& why) {
  return auth(400, "bad_json", "Could not parse request body as JSON: " + why);
}
inline ApiError not_found() { return auth(404, "not_found", "Not found"); }
inline ApiError unexpected() {
  return auth(500, "unexpected_failure", "Unexpected failure, please check server logs for more information");
}
inline ApiError gateway(int status, std::string message) {
  ApiError e = auth(status, "", std::move(message));
  e.style = ErrorStyle::Gateway;
  return e;
}

}  // namespace errors

}  // namespace quorvel::devbackend
