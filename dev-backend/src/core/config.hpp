#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::devbackend {

// The secret used when none is given. It only protects a loopback server
// holding test data; anything else sets its own with --jwt-secret-file or
// QUORVEL_DEV_JWT_SECRET. This is the one place it is written.
inline constexpr std::string_view kDevelopmentJwtSecret =
    "quorvel-dev-backend-local-development-secret-not-for-production";

inline constexpr std::int64_t kSignInCodeLifetimeSeconds = 5 * 60;
inline constexpr std::int64_t kConfirmationLinkLifetimeSeconds = 24 * 60 * 60;

struct Config {
  std::string listen_host = "127.0.0.1";
  int listen_port = 54321;  // 0 picks a free port
  bool allow_non_loopback = false;
  std::string port_file;    // where to write the bound port, if set
  std::string db_path;      // file path or ":memory:"
  std::string jwt_secret{kDevelopmentJwtSecret};
  std::int64_t token_lifetime_seconds = 3600;
  std::int64_t refresh_reuse_window_seconds = 10;
  bool autoconfirm = true;
  bool dev_endpoints = false;
  std::string seed;         // "" or "demo"
  std::vector<std::string> redirect_allow;  // extra allowed sign-in redirect targets
  std::size_t max_body_bytes = 1024 * 1024;
  int password_hash_iterations = 210000;
  std::string log_level = "info";
  bool print_anon_key = false;
};

// The database used when --db is not given: under the user's data dir.
std::string default_database_path();

}  // namespace quorvel::devbackend
