#include "services/request_guard.hpp"

#include <strings.h>

namespace quorvel::devbackend {

namespace {
std::string string_claim(const nlohmann::json& claims, const char* name) {
  auto it = claims.find(name);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string{};
}
}  // namespace

std::optional<std::string> bearer_token(std::string_view authorization) {
  constexpr std::string_view scheme = "bearer ";
  if (authorization.size() <= scheme.size() ||
      strncasecmp(authorization.data(), scheme.data(), scheme.size()) != 0) {
    return std::nullopt;
  }
  std::string_view token = authorization.substr(scheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

std::optional<ApiError> RequestGuard::check_api_key(std::string_view apikey) const {
  if (apikey.empty()) return errors::gateway(401, "No API key found in request");
  auto claims = jwt_.verify(apikey, clock_.now());
  if (!claims) return errors::gateway(401, "Invalid API key");
  const std::string role = string_claim(*claims, "role");
  if (role != "anon" && role != "service_role") return errors::gateway(401, "Invalid API key");
  return std::nullopt;
}

Result<Caller> RequestGuard::caller(std::string_view authorization) const {
  auto token = bearer_token(authorization);
  if (!token) return errors::auth(401, "no_authorization", "This endpoint requires a Bearer token");
  auto claims = jwt_.verify(*token, clock_.now());
  if (!claims) return claims.error();
  Caller c;
  c.role = string_claim(*claims, "role");
  c.user_id = string_claim(*claims, "sub");
  c.email = string_claim(*claims, "email");
  c.session_id = string_claim(*claims, "session_id");
  c.claims = std::move(*claims);
  if (c.role.empty()) return errors::auth(403, "bad_jwt", "invalid JWT: missing role claim");
  return c;
}

Result<Caller> RequestGuard::user(std::string_view authorization) const {
  auto c = caller(authorization);
  if (!c) return c;
  if (!c->is_user()) return errors::auth(403, "bad_jwt", "invalid claim: missing sub claim");
  return c;
}

}  // namespace quorvel::devbackend
