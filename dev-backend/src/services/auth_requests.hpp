#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "services/auth_validation.hpp"

namespace quorvel::devbackend {

// Typed request bodies of the authentication endpoints, read from a parsed
// JSON object. A member of the wrong type is 400 bad_json; missing or
// malformed values are 400 validation_failed (or 422 weak_password).

struct SignUpRequest {
  std::string email;  // normalized
  std::string password;
  nlohmann::json data = nlohmann::json::object();
  std::optional<PkceChallenge> pkce;
};
Result<SignUpRequest> parse_sign_up(const nlohmann::json& body);

struct PasswordGrant {
  std::string email;  // normalized
  std::string password;
};
Result<PasswordGrant> parse_password_grant(const nlohmann::json& body);

struct PkceGrant {
  std::string auth_code;
  std::string code_verifier;
};
Result<PkceGrant> parse_pkce_grant(const nlohmann::json& body);

Result<std::string> parse_refresh_grant(const nlohmann::json& body);

}  // namespace quorvel::devbackend
