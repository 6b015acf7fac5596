#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/auth_store.hpp"

namespace quorvel::devbackend {

// RFC 3339 in UTC, e.g. 2026-01-31T09:30:00Z.
std::string iso_time(std::int64_t unix_seconds);

// The user record as the authentication service answers it.
nlohmann::json user_json(const auth_store::User& user, const std::vector<auth_store::Identity>& identities);
nlohmann::json app_metadata(const std::vector<auth_store::Identity>& identities);

struct IssuedSession {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
  std::int64_t expires_at = 0;
  nlohmann::json user;
};
nlohmann::json session_json(const IssuedSession& session);

}  // namespace quorvel::devbackend
