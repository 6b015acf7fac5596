#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "crypto/jwt.hpp"

namespace quorvel::devbackend {

// Who a request acts as, from its bearer token.
struct Caller {
  std::string role;        // "anon", "authenticated" or "service_role"
  std::string user_id;     // `sub`; empty for the API keys
  std::string email;
  std::string session_id;
  nlohmann::json claims;
  bool is_user() const { return role == "authenticated" && !user_id.empty(); }
};

// The token in "Bearer <token>" (scheme in any case); none otherwise.
std::optional<std::string> bearer_token(std::string_view authorization);

// Checks of the credentials a request carries. Signature and expiry only:
// whether a user's session still exists is the authentication service's
// question (AuthService::authenticate).
class RequestGuard {
 public:
  RequestGuard(const JwtCodec& jwt, const Clock& clock) : jwt_(jwt), clock_(clock) {}

  // The gateway's check of the `apikey` header: a project key (role anon
  // or service_role) signed with our secret. 401 in the gateway's shape.
  std::optional<ApiError> check_api_key(std::string_view apikey) const;

  // The caller named by an Authorization header: 401 no_authorization
  // without a bearer token, 403 bad_jwt when the token is not valid.
  Result<Caller> caller(std::string_view authorization) const;

  // As caller(), and the token must be a user's access token (403 bad_jwt
  // for an API key).
  Result<Caller> user(std::string_view authorization) const;

 private:
  const JwtCodec& jwt_;
  const Clock& clock_;
};

}  // namespace quorvel::devbackend
