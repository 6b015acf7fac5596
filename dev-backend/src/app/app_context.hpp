#pragma once

#include <string>

#include "core/clock.hpp"
#include "core/config.hpp"
#include "crypto/jwt.hpp"
#include "services/auth_service.hpp"
#include "services/request_guard.hpp"
#include "store/database.hpp"

namespace quorvel::devbackend {

// What the parts of the server share, built once by App.
struct AppContext {
  const Config& config;
  const Clock& clock;
  Database& db;
  const JwtCodec& jwt;
  const RequestGuard& guard;  // apikey and bearer checks
  AuthService& auth;          // authenticate() checks a user's live session
  std::string public_url;     // http://HOST:PORT of this server
};

}  // namespace quorvel::devbackend
