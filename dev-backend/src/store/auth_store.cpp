#include "store/auth_store.hpp"

namespace quorvel::devbackend::auth_store {

namespace {

template <class T>
void bind_optional(SQLite::Statement& s, int index, const std::optional<T>& value) {
  if (value) {
    s.bind(index, *value);
  } else {
    s.bind(index);
  }
}

std::optional<std::int64_t> opt_int(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getInt64();
}

std::optional<std::string> opt_text(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getString();
}

constexpr const char* kUserColumns =
    "SELECT id, email, password_hash, email_confirmed_at, confirmation_sent_at, last_sign_in_at,"
    " user_metadata, created_at, updated_at FROM users ";

std::optional<User> one_user(SQLite::Statement& s) {
  if (!s.executeStep()) return std::nullopt;
  User u;
  u.id = s.getColumn(0).getString();
  u.email = s.getColumn(1).getString();
  u.password_hash = opt_text(s.getColumn(2));
  u.email_confirmed_at = opt_int(s.getColumn(3));
  u.confirmation_sent_at = opt_int(s.getColumn(4));
  u.last_sign_in_at = opt_int(s.getColumn(5));
  u.user_metadata = s.getColumn(6).getString();
  u.created_at = s.getColumn(7).getInt64();
  u.updated_at = s.getColumn(8).getInt64();
  return u;
}

std::optional<User> user_where(Db& db, const char* where, const std::string& value) {
  SQLite::Statement s(db, std::string(kUserColumns) + where);
  s.bind(1, value);
  return one_user(s);
}

}  // namespace

void insert_user(Db& db, const User& u) {
  SQLite::Statement s(db,
                      "INSERT INTO users (id, email, password_hash, email_confirmed_at,"
                      " confirmation_sent_at, last_sign_in_at, user_metadata, created_at, updated_at)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, u.id);
  s.bind(2, u.email);
  bind_optional(s, 3, u.password_hash);
  bind_optional(s, 4, u.email_confirmed_at);
  bind_optional(s, 5, u.confirmation_sent_at);
  bind_optional(s, 6, u.last_sign_in_at);
  s.bind(7, u.user_metadata);
  s.bind(8, u.created_at);
  s.bind(9, u.updated_at);
  s.exec();
}

std::optional<User> find_user_by_id(Db& db, const std::string& id) {
  return user_where(db, "WHERE id = ?", id);
}

std::optional<User> find_user_by_email(Db& db, const std::string& email) {
  return user_where(db, "WHERE email = ?", email);
}

std::optional<User> find_user_by_confirmation(Db& db, const std::string& token_hash) {
  return user_where(db, "WHERE confirmation_token_hash = ?", token_hash);
}

void set_confirmation_token(Db& db, const std::string& user_id, const std::string& token_hash,
                            std::int64_t sent_at) {
  SQLite::Statement s(db,
                      "UPDATE users SET confirmation_token_hash = ?, confirmation_sent_at = ?,"
                      " updated_at = ? WHERE id = ?");
  s.bind(1, token_hash);
  s.bind(2, sent_at);
  s.bind(3, sent_at);
  s.bind(4, user_id);
  s.exec();
}

void confirm_email(Db& db, const std::string& user_id, std::int64_t at) {
  SQLite::Statement s(db,
                      "UPDATE users SET email_confirmed_at = COALESCE(email_confirmed_at, ?),"
                      " confirmation_token_hash = NULL, updated_at = ? WHERE id = ?");
  s.bind(1, at);
  s.bind(2, at);
  s.bind(3, user_id);
  s.exec();
}

void record_sign_in(Db& db, const std::string& user_id, std::int64_t at) {
  SQLite::Statement s(db, "UPDATE users SET last_sign_in_at = ?, updated_at = ? WHERE id = ?");
  s.bind(1, at);
  s.bind(2, at);
  s.bind(3, user_id);
  s.exec();
}

void insert_identity(Db& db, const Identity& i) {
  SQLite::Statement s(db,
                      "INSERT INTO identities (id, user_id, provider, provider_id, email, created_at,"
                      " last_sign_in_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, i.id);
  s.bind(2, i.user_id);
  s.bind(3, i.provider);
  s.bind(4, i.provider_id);
  s.bind(5, i.email);
  s.bind(6, i.created_at);
  bind_optional(s, 7, i.last_sign_in_at);
  s.exec();
}

std::vector<Identity> identities_of(Db& db, const std::string& user_id) {
  SQLite::Statement s(db,
                      "SELECT id, user_id, provider, provider_id, email, created_at, last_sign_in_at"
                      " FROM identities WHERE user_id = ? ORDER BY created_at, provider");
  s.bind(1, user_id);
  std::vector<Identity> out;
  while (s.executeStep()) {
    out.push_back({s.getColumn(0).getString(), s.getColumn(1).getString(),
                   s.getColumn(2).getString(), s.getColumn(3).getString(),
                   s.getColumn(4).getString(), s.getColumn(5).getInt64(), opt_int(s.getColumn(6))});
  }
  return out;
}

void record_identity_sign_in(Db& db, const std::string& user_id, const std::string& provider,
                             std::int64_t at) {
  SQLite::Statement s(db,
                      "UPDATE identities SET last_sign_in_at = ? WHERE user_id = ? AND provider = ?");
  s.bind(1, at);
  s.bind(2, user_id);
  s.bind(3, provider);
  s.exec();
}

void insert_session(Db& db, const Session& session) {
  SQLite::Statement s(db,
                      "INSERT INTO sessions (id, user_id, auth_method, created_at) VALUES (?, ?, ?, ?)");
  s.bind(1, session.id);
  s.bind(2, session.user_id);
  s.bind(3, session.auth_method);
  s.bind(4, session.created_at);
  s.exec();
}

std::optional<Session> find_session(Db& db, const std::string& id) {
  SQLite::Statement s(db,
                      "SELECT id, user_id, auth_method, created_at, ended_at FROM sessions WHERE id = ?");
  s.bind(1, id);
  if (!s.executeStep()) return std::nullopt;
  return Session{s.getColumn(0).getString(), s.getColumn(1).getString(), s.getColumn(2).getString(),
                 s.getColumn(3).getInt64(), opt_int(s.getColumn(4))};
}

void end_session(Db& db, const std::string& session_id, std::int64_t at) {
  SQLite::Statement s(db, "UPDATE sessions SET ended_at = ? WHERE id = ? AND ended_at IS NULL");
  s.bind(1, at);
  s.bind(2, session_id);
  s.exec();
  SQLite::Statement t(db,
                      "UPDATE refresh_tokens SET revoked_at = ? WHERE session_id = ? AND revoked_at IS NULL");
  t.bind(1, at);
  t.bind(2, session_id);
  t.exec();
}

void end_user_sessions(Db& db, const std::string& user_id, std::int64_t at, const std::string& keep) {
  SQLite::Statement s(db, "SELECT id FROM sessions WHERE user_id = ? AND ended_at IS NULL AND id != ?");
  s.bind(1, user_id);
  s.bind(2, keep);
  std::vector<std::string> ids;
  while (s.executeStep()) ids.push_back(s.getColumn(0).getString());
  for (const auto& id : ids) end_session(db, id, at);
}

void touch_session(Db& db, const std::string& session_id, std::int64_t at) {
  SQLite::Statement s(db, "UPDATE sessions SET refreshed_at = ? WHERE id = ?");
  s.bind(1, at);
  s.bind(2, session_id);
  s.exec();
}

std::int64_t insert_refresh_token(Db& db, const std::string& token_hash, const std::string& session_id,
                                  std::optional<std::int64_t> parent, std::int64_t at) {
  SQLite::Statement s(db,
                      "INSERT INTO refresh_tokens (token_hash, session_id, parent_id, created_at)"
                      " VALUES (?, ?, ?, ?)");
  s.bind(1, token_hash);
  s.bind(2, session_id);
  bind_optional(s, 3, parent);
  s.bind(4, at);
  s.exec();
  return db.getLastInsertRowid();
}

std::optional<RefreshToken> find_refresh_token(Db& db, const std::string& token_hash) {
  SQLite::Statement s(db,
                      "SELECT id, session_id, created_at, revoked_at FROM refresh_tokens"
                      " WHERE token_hash = ?");
  s.bind(1, token_hash);
  if (!s.executeStep()) return std::nullopt;
  return RefreshToken{s.getColumn(0).getInt64(), s.getColumn(1).getString(),
                      s.getColumn(2).getInt64(), opt_int(s.getColumn(3))};
}

void revoke_refresh_token(Db& db, std::int64_t id, std::int64_t at) {
  SQLite::Statement s(db, "UPDATE refresh_tokens SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL");
  s.bind(1, at);
  s.bind(2, id);
  s.exec();
}

std::optional<std::int64_t> latest_active_refresh_token(Db& db, const std::string& session_id) {
  SQLite::Statement s(db,
                      "SELECT id FROM refresh_tokens WHERE session_id = ? AND revoked_at IS NULL"
                      " ORDER BY id DESC LIMIT 1");
  s.bind(1, session_id);
  if (!s.executeStep()) return std::nullopt;
  return s.getColumn(0).getInt64();
}

void insert_flow_state(Db& db, const std::string& code_hash, const FlowState& f, std::int64_t at) {
  SQLite::Statement s(db,
                      "INSERT INTO flow_states (auth_code_hash, user_id, provider, code_challenge,"
                      " code_challenge_method, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, code_hash);
  s.bind(2, f.user_id);
  s.bind(3, f.provider);
  s.bind(4, f.code_challenge);
  s.bind(5, f.code_challenge_method);
  s.bind(6, at);
  s.bind(7, f.expires_at);
  s.exec();
}

std::optional<FlowState> find_flow_state(Db& db, const std::string& code_hash) {
  SQLite::Statement s(db,
                      "SELECT user_id, provider, code_challenge, code_challenge_method, expires_at"
                      " FROM flow_states WHERE auth_code_hash = ?");
  s.bind(1, code_hash);
  if (!s.executeStep()) return std::nullopt;
  return FlowState{s.getColumn(0).getString(), s.getColumn(1).getString(), s.getColumn(2).getString(),
                   s.getColumn(3).getString(), s.getColumn(4).getInt64()};
}

void delete_flow_state(Db& db, const std::string& code_hash) {
  SQLite::Statement s(db, "DELETE FROM flow_states WHERE auth_code_hash = ?");
  s.bind(1, code_hash);
  s.exec();
}

void insert_authorize_request(Db& db, const std::string& state_hash, const AuthorizeRequest& r,
                              std::int64_t at) {
  SQLite::Statement s(db,
                      "INSERT INTO authorize_requests (state_hash, provider, redirect_to, code_challenge,"
                      " code_challenge_method, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, state_hash);
  s.bind(2, r.provider);
  s.bind(3, r.redirect_to);
  s.bind(4, r.code_challenge);
  s.bind(5, r.code_challenge_method);
  s.bind(6, at);
  s.bind(7, r.expires_at);
  s.exec();
}

std::optional<AuthorizeRequest> find_authorize_request(Db& db, const std::string& state_hash) {
  SQLite::Statement s(db,
                      "SELECT provider, redirect_to, code_challenge, code_challenge_method, expires_at"
                      " FROM authorize_requests WHERE state_hash = ?");
  s.bind(1, state_hash);
  if (!s.executeStep()) return std::nullopt;
  return AuthorizeRequest{s.getColumn(0).getString(), s.getColumn(1).getString(),
                          s.getColumn(2).getString(), s.getColumn(3).getString(),
                          s.getColumn(4).getInt64()};
}

void delete_authorize_request(Db& db, const std::string& state_hash) {
  SQLite::Statement d(db, "DELETE FROM authorize_requests WHERE state_hash = ?");
  d.bind(1, state_hash);
  d.exec();
}

void insert_mail(Db& db, const Mail& m) {
  SQLite::Statement s(db,
                      "INSERT INTO mail_outbox (to_email, subject, body, link, created_at)"
                      " VALUES (?, ?, ?, ?, ?)");
  s.bind(1, m.to_email);
  s.bind(2, m.subject);
  s.bind(3, m.body);
  s.bind(4, m.link);
  s.bind(5, m.created_at);
  s.exec();
}

std::vector<Mail> list_mail(Db& db) {
  SQLite::Statement s(db,
                      "SELECT id, to_email, subject, body, link, created_at FROM mail_outbox ORDER BY id DESC");
  std::vector<Mail> out;
  while (s.executeStep()) {
    out.push_back({s.getColumn(0).getInt64(), s.getColumn(1).getString(), s.getColumn(2).getString(),
                   s.getColumn(3).getString(), s.getColumn(4).getString(), s.getColumn(5).getInt64()});
  }
  return out;
}

}  // namespace quorvel::devbackend::auth_store
