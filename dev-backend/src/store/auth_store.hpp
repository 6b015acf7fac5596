#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

namespace quorvel::devbackend::auth_store {

// Every SQL statement of the authentication service. Functions take the
// connection handed out by Database::read/write, so a service decides the
// transaction and these stay plain statements.

struct User {
  std::string id;
  std::string email;
  std::optional<std::string> password_hash;
  std::optional<std::int64_t> email_confirmed_at;
  std::optional<std::int64_t> confirmation_sent_at;
  std::optional<std::int64_t> last_sign_in_at;
  std::string user_metadata = "{}";  // JSON text
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct Identity {
  std::string id;
  std::string user_id;
  std::string provider;
  std::string provider_id;
  std::string email;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> last_sign_in_at;
};

struct Session {
  std::string id;
  std::string user_id;
  std::string auth_method;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> ended_at;
};

struct RefreshToken {
  std::int64_t id = 0;
  std::string session_id;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> revoked_at;
};

struct FlowState {
  std::string user_id;
  std::string provider;
  std::string code_challenge;
  std::string code_challenge_method;
  std::int64_t expires_at = 0;
};

struct AuthorizeRequest {
  std::string provider;
  std::string redirect_to;
  std::string code_challenge;
  std::string code_challenge_method;
  std::int64_t expires_at = 0;
};

struct Mail {
  std::int64_t id = 0;
  std::string to_email;
  std::string subject;
  std::string body;
  std::string link;
  std::int64_t created_at = 0;
};

using Db = SQLite::Database;

void insert_user(Db& db, const User& user);
std::optional<User> find_user_by_id(Db& db, const std::string& id);
std::optional<User> find_user_by_email(Db& db, const std::string& email);
std::optional<User> find_user_by_confirmation(Db& db, const std::string& token_hash);
void set_confirmation_token(Db& db, const std::string& user_id, const std::string& token_hash,
                            std::int64_t sent_at);
void confirm_email(Db& db, const std::string& user_id, std::int64_t at);
void record_sign_in(Db& db, const std::string& user_id, std::int64_t at);

void insert_identity(Db& db, const Identity& identity);
std::vector<Identity> identities_of(Db& db, const std::string& user_id);
void record_identity_sign_in(Db& db, const std::string& user_id, const std::string& provider,
                             std::int64_t at);

void insert_session(Db& db, const Session& session);
std::optional<Session> find_session(Db& db, const std::string& id);
void end_session(Db& db, const std::string& session_id, std::int64_t at);
// Ends the user's sessions; `keep` (if not empty) survives.
void end_user_sessions(Db& db, const std::string& user_id, std::int64_t at,
                       const std::string& keep = "");
void touch_session(Db& db, const std::string& session_id, std::int64_t at);

std::int64_t insert_refresh_token(Db& db, const std::string& token_hash,
                                  const std::string& session_id, std::optional<std::int64_t> parent,
                                  std::int64_t at);
std::optional<RefreshToken> find_refresh_token(Db& db, const std::string& token_hash);
void revoke_refresh_token(Db& db, std::int64_t id, std::int64_t at);
std::optional<std::int64_t> latest_active_refresh_token(Db& db, const std::string& session_id);

void insert_flow_state(Db& db, const std::string& code_hash, const FlowState& flow, std::int64_t at);
std::optional<FlowState> find_flow_state(Db& db, const std::string& code_hash);
void delete_flow_state(Db& db, const std::string& code_hash);

void insert_authorize_request(Db& db, const std::string& state_hash, const AuthorizeRequest& request,
                              std::int64_t at);
std::optional<AuthorizeRequest> find_authorize_request(Db& db, const std::string& state_hash);
void delete_authorize_request(Db& db, const std::string& state_hash);

void insert_mail(Db& db, const Mail& mail);
std::vector<Mail> list_mail(Db& db);

}  // namespace quorvel::devbackend::auth_store
