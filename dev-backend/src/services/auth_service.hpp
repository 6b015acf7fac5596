#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "crypto/jwt.hpp"
#include "services/auth_requests.hpp"
#include "services/redirect_policy.hpp"
#include "services/request_guard.hpp"
#include "store/auth_store.hpp"
#include "store/database.hpp"

namespace quorvel::devbackend {

struct AuthSettings {
  std::string public_url;  // e.g. http://127.0.0.1:54321, no trailing slash
  std::int64_t token_lifetime_seconds = 3600;
  std::int64_t refresh_reuse_window_seconds = 10;
  bool autoconfirm = true;
  int password_hash_iterations = 210000;
};

// A user's access token whose session still exists.
struct Authenticated {
  Caller caller;
  auth_store::User user;
};

// Where GET /authorize goes next: a consent page for `consent_state`, or
// (when automatic approval is on) straight to `redirect_url`. `target` is
// the allowed page the code will be sent to.
struct AuthorizeOutcome {
  std::string consent_state;
  std::string redirect_url;
  std::string target;
};

// Everything under /auth/v1: accounts, sessions, tokens, provider sign-in
// and confirmation mail. Answers are JSON bodies as the service sends them.
class AuthService {
 public:
  // Runs inside the transaction that creates an account, so that rows other
  // parts keep per user (e.g. the profile) exist with it or not at all.
  using UserCreatedHook = std::function<void(SQLite::Database&, const auth_store::User&)>;

  AuthService(Database& db, const JwtCodec& jwt, const Clock& clock, const RequestGuard& guard,
              RedirectPolicy redirects, AuthSettings settings);

  void on_user_created(UserCreatedHook hook) { on_user_created_ = std::move(hook); }

  Result<nlohmann::json> sign_up(const SignUpRequest& request);
  Result<nlohmann::json> sign_in_with_password(const PasswordGrant& grant);
  Result<nlohmann::json> exchange_code(const PkceGrant& grant);
  Result<nlohmann::json> refresh(const std::string& refresh_token);
  // scope: "global" (every session of the user), "local" or "others".
  Result<Unit> logout(std::string_view authorization, const std::string& scope);
  Result<nlohmann::json> current_user(std::string_view authorization);
  // A user's bearer token, checked against the live session.
  Result<Authenticated> authenticate(std::string_view authorization);

  // The confirmation link of a sign-up mail; returns the confirmed address.
  Result<std::string> confirm_email(const std::string& token);

  Result<AuthorizeOutcome> authorize(const std::string& provider, const std::string& redirect_to,
                                     const std::optional<std::string>& code_challenge,
                                     const std::optional<std::string>& code_challenge_method);
  // The consent page's answer: the URL to send the browser to. An invalid
  // address keeps the request open (400 validation_failed).
  Result<std::string> answer_consent(const std::string& state, const std::string& email, bool approve);

  // With an address set, /authorize signs in as it without asking.
  void set_auto_approve(std::optional<std::string> email);
  std::optional<std::string> auto_approve() const;

  // For seeding: the confirmed password account of `email`, created if new.
  Result<auth_store::User> ensure_password_user(const std::string& email, const std::string& password);

  std::vector<auth_store::Mail> outbox();

 private:
  nlohmann::json issue_session(SQLite::Database& db, const auth_store::User& user,
                               const std::string& session_id, const std::string& auth_method,
                               std::optional<std::int64_t> parent_token);
  nlohmann::json start_session(SQLite::Database& db, const auth_store::User& user, const std::string& method);
  auth_store::User create_user(SQLite::Database& db, const std::string& email,
                               std::optional<std::string> password_hash, const std::string& provider,
                               const nlohmann::json& metadata, bool confirmed);
  std::string redirect_with_code(SQLite::Database& db, const std::string& email, const std::string& redirect_to,
                                 const std::string& challenge, const std::string& method);
  void send_confirmation(SQLite::Database& db, const auth_store::User& user);

  Database& db_;
  const JwtCodec& jwt_;
  const Clock& clock_;
  const RequestGuard& guard_;
  RedirectPolicy redirects_;
  AuthSettings settings_;
  UserCreatedHook on_user_created_;
  mutable std::mutex auto_approve_mutex_;
  std::optional<std::string> auto_approve_;
};

// Secrets are stored and looked up by this digest only.
std::string secret_digest(std::string_view secret);

}  // namespace quorvel::devbackend
