/*
 * Implements the /auth/v1 operations over the store. Work that reads and then changes rows runs
 * inside one db_.write callback, so the check and the change see the same state. A sign-in goes
 * through start_session, which records a session row, and then issue_session, which stores a
 * refresh token and signs the access token. refresh later rotates that token within the same
 * session. Refresh tokens, confirmation tokens, sign-in codes and consent states are stored and
 * looked up only by secret_digest. The provider flow runs authorize, then either auto-approval or
 * answer_consent, then redirect_with_code, which stores a flow state that exchange_code redeems
 * with the PKCE verifier.
 */
#include "services/auth_service.hpp"

#include "crypto/encoding.hpp"
#include "crypto/password_hash.hpp"
#include "http/url.hpp"
#include "services/auth_json.hpp"
#include "services/auth_validation.hpp"
#include "core/config.hpp"

namespace quorvel::devbackend {

namespace {

// A consent request stays answerable for 600 seconds after authorize stores it.
constexpr std::int64_t kConsentLifetimeSeconds = 10 * 60;
constexpr const char* kGoogle = "google";

// The same answer covers an unknown address, an account without a password and a wrong password.
ApiError invalid_credentials() { return errors::auth(400, "invalid_credentials", "Invalid login credentials"); }
ApiError refresh_token_not_found() {
  return errors::auth(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
}
ApiError session_missing_for_token() {
  return errors::auth(403, "session_not_found", "Session from session_id claim in JWT does not exist");
}

// A stable stand-in for the provider's account id of an address.
std::string provider_id_for(const std::string& email) { return to_hex(sha256("google:" + email)).substr(0, 21); }

}  // namespace

// A SHA-256 digest in hex, 64 characters; equal secrets give equal digests, which is what makes
// lookup by digest possible.
std::string secret_digest(std::string_view secret) { return to_hex(sha256(secret)); }

AuthService::AuthService(Database& db, const JwtCodec& jwt, const Clock& clock, const RequestGuard& guard,
                         RedirectPolicy redirects, AuthSettings settings)
    : db_(db), jwt_(jwt), clock_(clock), guard_(guard), redirects_(std::move(redirects)),
      settings_(std::move(settings)) {}

auth_store::User AuthService::create_user(SQLite::Database& db, const std::string& email,
                                          std::optional<std::string> password_hash, const std::string& provider,
                                          const nlohmann::json& metadata, bool confirmed) {
  // One timestamp serves as the creation, update, confirmation and identity time, so all of them
  // agree.
  const auto now = clock_.now();
  auth_store::User user;
  user.id = random_uuid();
  user.email = email;
  user.password_hash = std::move(password_hash);
  if (confirmed) user.email_confirmed_at = now;
  // The replace handler substitutes invalid UTF-8 instead of throwing while the row is being
  // built.
  user.user_metadata = metadata.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  user.created_at = now;
  user.updated_at = now;
  auth_store::insert_user(db, user);
  // An email identity uses the user id as its provider id; other providers get
  // provider_id_for(email), so one address always maps to the same provider id.
  auth_store::insert_identity(db, {random_uuid(), user.id, provider,
                                   provider == "email" ? user.id : provider_id_for(email), email, now, std::nullopt});
  // The hook gets the same handle inside the caller's write, so its rows are committed or dropped
  // together with the user.
  if (on_user_created_) on_user_created_(db, user);
  return user;
}

nlohmann::json AuthService::issue_session(SQLite::Database& db, const auth_store::User& stored_user,
                                          const std::string& session_id, const std::string& auth_method,
                                          std::optional<std::int64_t> parent_token) {
  const auto now = clock_.now();
  // The raw token goes only to the client; the table keeps its digest, with the parent token for
  // rotation.
  const std::string refresh_token = random_token(24);
  auth_store::insert_refresh_token(db, secret_digest(refresh_token), session_id, parent_token, now);
  // Re-reading picks up changes made earlier in this write, such as the sign-in time recorded by
  // start_session. If the row is missing, the passed user is used.
  auto user = auth_store::find_user_by_id(db, stored_user.id).value_or(stored_user);
  auto identities = auth_store::identities_of(db, user.id);
  auto metadata = nlohmann::json::parse(user.user_metadata, nullptr, false);
  if (!metadata.is_object()) metadata = nlohmann::json::object();
  // For example, with now = 1000 and a lifetime of 3600, exp and expires_at are 4600 and
  // expires_in is 3600.
  const auto expires_at = now + settings_.token_lifetime_seconds;
  nlohmann::json claims = {
      {"iss", settings_.public_url + "/auth/v1"},
      {"sub", user.id},
      {"aud", "authenticated"},
      {"exp", expires_at},
      {"iat", now},
      {"email", user.email},
      {"phone", ""},
      {"app_metadata", app_metadata(identities)},
      {"user_metadata", metadata},
      {"role", "authenticated"},
      {"aal", "aal1"},
      {"amr", nlohmann::json::array({{{"method", auth_method}, {"timestamp", now}}})},
      {"session_id", session_id},
      {"is_anonymous", false},
  };
  IssuedSession issued{jwt_.sign(claims), refresh_token, settings_.token_lifetime_seconds, expires_at,
                       user_json(user, identities)};
  return session_json(issued);
}

nlohmann::json AuthService::start_session(SQLite::Database& db, const auth_store::User& user,
                                          const std::string& method) {
  const auto now = clock_.now();
  // A new session has no end time; the nullopt parent below marks the first refresh token of the
  // session.
  auth_store::Session session{random_uuid(), user.id, method, now, std::nullopt};
  auth_store::insert_session(db, session);
  auth_store::record_sign_in(db, user.id, now);
  return issue_session(db, user, session.id, method, std::nullopt);
}

void AuthService::send_confirmation(SQLite::Database& db, const auth_store::User& user) {
  const auto now = clock_.now();
  const std::string token = random_token(24);
  // Only the digest and the send time are stored; confirm_email measures the link's age from that
  // time.
  auth_store::set_confirmation_token(db, user.id, secret_digest(token), now);
  const std::string link = settings_.public_url + "/auth/v1/verify?" +
                           encode_query({{"token", token}, {"type", "signup"}});
  // The mail row is written with id 0. Its body and link carry the raw token, which is never
  // stored on the user.
  auth_store::insert_mail(db, {0, user.email, "Confirm your signup",
                               "Follow this link to confirm your e-mail address for Quorvel:\n" + link + "\n",
                               link, now});
}

Result<nlohmann::json> AuthService::sign_up(const SignUpRequest& request) {
  // Hashing is slow on purpose; keep it outside the database lock.
  std::string hash = hash_password(request.password, settings_.password_hash_iterations);
  // The address check and the insert share one write, so two sign-ups for the same address cannot
  // both create a user.
  return db_.write([&](SQLite::Database& db) -> Result<nlohmann::json> {
    if (auth_store::find_user_by_email(db, request.email)) {
      return errors::auth(422, "user_already_exists", "User already registered");
    }
    auto user = create_user(db, request.email, hash, "email", request.data, settings_.autoconfirm);
    // With autoconfirm the answer is a full session; otherwise it is the bare user record after
    // the confirmation mail is queued.
    if (settings_.autoconfirm) return start_session(db, user, "password");
    send_confirmation(db, user);
    // Re-reading makes the answer include confirmation_sent_at, which send_confirmation just set.
    auto stored = auth_store::find_user_by_id(db, user.id).value_or(user);
    return user_json(stored, auth_store::identities_of(db, user.id));
  });
}

Result<nlohmann::json> AuthService::sign_in_with_password(const PasswordGrant& grant) {
  // The lookup and the password check run outside any write, so verification does not hold up
  // other writers.
  auto user = db_.read([&](SQLite::Database& db) { return auth_store::find_user_by_email(db, grant.email); });
  if (!user || !user->password_hash || !verify_password(grant.password, *user->password_hash)) {
    return invalid_credentials();
  }
  // Being unconfirmed is reported only after the password has matched.
  if (!user->email_confirmed_at) return errors::auth(400, "email_not_confirmed", "Email not confirmed");
  return db_.write([&](SQLite::Database& db) -> Result<nlohmann::json> {
    // The user is looked up again inside the write in case the row changed after the read above.
    auto current = auth_store::find_user_by_id(db, user->id);
    if (!current) return invalid_credentials();
    return start_session(db, *current, "password");
  });
}

Result<nlohmann::json> AuthService::exchange_code(const PkceGrant& grant) {
  return db_.write([&](SQLite::Database& db) -> Result<nlohmann::json> {
    const std::string digest = secret_digest(grant.auth_code);
    auto flow = auth_store::find_flow_state(db, digest);
    if (!flow) {
      return errors::auth(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    }
    // A flow state counts as expired from the exact second of expires_at onward, and an expired
    // one is deleted so it cannot be tried again.
    if (flow->expires_at <= clock_.now()) {
      auth_store::delete_flow_state(db, digest);
      return errors::auth(422, "flow_state_expired", "invalid flow state, flow state has expired");
    }
    // A wrong verifier leaves the code usable: the rightful holder of the
    // verifier can still redeem it.
    if (!pkce_matches(grant.code_verifier, {flow->code_challenge, flow->code_challenge_method})) {
      return errors::auth(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
    }
    // The code is consumed before the user lookup, so it works at most once even when the user
    // turns out to be missing.
    auth_store::delete_flow_state(db, digest);
    auto user = auth_store::find_user_by_id(db, flow->user_id);
    if (!user) return errors::auth(404, "user_not_found", "User not found");
    auth_store::record_identity_sign_in(db, user->id, flow->provider, clock_.now());
    return start_session(db, *user, "oauth");
  });
}

Result<nlohmann::json> AuthService::refresh(const std::string& refresh_token) {
  return db_.write([&](SQLite::Database& db) -> Result<nlohmann::json> {
    const auto now = clock_.now();
    auto token = auth_store::find_refresh_token(db, secret_digest(refresh_token));
    if (!token) return refresh_token_not_found();
    auto session = auth_store::find_session(db, token->session_id);
    // Once a session has ended, every refresh token of it is refused.
    if (!session || session->ended_at) {
      return errors::auth(400, "session_not_found", "Invalid Refresh Token: Session Not Found");
    }
    auto user = auth_store::find_user_by_id(db, session->user_id);
    if (!user) return refresh_token_not_found();
    if (token->revoked_at) {
      // With a window of 10 seconds, a token revoked at 100 and presented again at 110 still gets
      // a session, but at 111 the whole session ends.
      if (now - *token->revoked_at <= settings_.refresh_reuse_window_seconds) {
        // Two refreshes racing with one token (two tabs, a retry after a
        // lost answer) both succeed: the late one gets a sibling token.
        auto active = auth_store::latest_active_refresh_token(db, session->id);
        auth_store::touch_session(db, session->id, now);
        // The sibling's parent is the session's newest active token, or the presented token if
        // there is none.
        return issue_session(db, *user, session->id, session->auth_method, active ? *active : token->id);
      }
      // A rotated token presented again later means it leaked: end the
      // whole session so that neither holder can go on with it.
      auth_store::end_session(db, session->id, now);
      return errors::auth(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    // On the normal path the presented token is revoked and becomes the parent of the new one.
    auth_store::revoke_refresh_token(db, token->id, now);
    auth_store::touch_session(db, session->id, now);
    return issue_session(db, *user, session->id, session->auth_method, token->id);
  });
}

Result<Authenticated> AuthService::authenticate(std::string_view authorization) {
  // The guard checks the bearer token itself. The session it names must still exist, must not have
  // ended and must belong to the same user.
  auto caller = guard_.user(authorization);
  if (!caller) return caller.error();
  return db_.read([&](SQLite::Database& db) -> Result<Authenticated> {
    auto session = auth_store::find_session(db, caller->session_id);
    if (!session || session->ended_at || session->user_id != caller->user_id) return session_missing_for_token();
    auto user = auth_store::find_user_by_id(db, caller->user_id);
    if (!user) return errors::auth(403, "user_not_found", "User from sub claim in JWT does not exist");
    return Authenticated{*caller, *user};
  });
}

Result<Unit> AuthService::logout(std::string_view authorization, const std::string& scope) {
  // The scope is checked before the token, so a bad scope gives 400 even without a valid caller.
  if (scope != "global" && scope != "local" && scope != "others") {
    return errors::validation("Unsupported logout scope \"" + scope + "\"");
  }
  auto who = authenticate(authorization);
  if (!who) return who.error();
  db_.write([&](SQLite::Database& db) {
    const auto now = clock_.now();
    const auto& session_id = who->caller.session_id;
    if (scope == "local") {
      auth_store::end_session(db, session_id, now);
    } else {
      // The third argument is the caller's own session for "others" and an empty string for
      // "global".
      auth_store::end_user_sessions(db, who->user.id, now, scope == "others" ? session_id : "");
    }
  });
  return Unit{};
}

Result<nlohmann::json> AuthService::current_user(std::string_view authorization) {
  auto who = authenticate(authorization);
  if (!who) return who.error();
  // The user row comes from authenticate; the identities are read again here.
  return db_.read([&](SQLite::Database& db) { return user_json(who->user, auth_store::identities_of(db, who->user.id)); });
}

Result<std::string> AuthService::confirm_email(const std::string& token) {
  return db_.write([&](SQLite::Database& db) -> Result<std::string> {
    // Empty, unknown and stale tokens all get the same answer.
    ApiError invalid = errors::auth(403, "otp_expired", "Email link is invalid or has expired");
    if (token.empty()) return invalid;
    auto user = auth_store::find_user_by_confirmation(db, secret_digest(token));
    if (!user) return invalid;
    // A user with no recorded send time is treated as an expired link.
    if (!user->confirmation_sent_at ||
        clock_.now() - *user->confirmation_sent_at > kConfirmationLinkLifetimeSeconds) {
      return invalid;
    }
    auth_store::confirm_email(db, user->id, clock_.now());
    return user->email;
  });
}

std::string AuthService::redirect_with_code(SQLite::Database& db, const std::string& email,
                                            const std::string& redirect_to, const std::string& challenge,
                                            const std::string& method) {
  const auto now = clock_.now();
  // An unknown address becomes a confirmed user with only a Google identity and no password hash,
  // so password sign-in refuses it.
  auto user = auth_store::find_user_by_email(db, email);
  if (!user) {
    nlohmann::json metadata = {{"email", email}, {"email_verified", true}, {"sub", provider_id_for(email)},
                               {"provider_id", provider_id_for(email)}};
    user = create_user(db, email, std::nullopt, kGoogle, metadata, true);
  } else {
    // The provider vouches for the address: link the identity and count the
    // address as confirmed.
    auto identities = auth_store::identities_of(db, user->id);
    bool linked = false;
    // The Google identity is added only if the user has none yet, so repeated provider sign-ins do
    // not duplicate it.
    for (const auto& i : identities) linked = linked || i.provider == kGoogle;
    if (!linked) {
      auth_store::insert_identity(db, {random_uuid(), user->id, kGoogle, provider_id_for(email), email, now, std::nullopt});
    }
    if (!user->email_confirmed_at) auth_store::confirm_email(db, user->id, now);
  }
  // The raw code travels only in the redirect. The stored digest keeps the user, the challenge and
  // an expiry of now plus kSignInCodeLifetimeSeconds.
  const std::string code = random_uuid();
  auth_store::insert_flow_state(db, secret_digest(code),
                                {user->id, kGoogle, challenge, method, now + kSignInCodeLifetimeSeconds}, now);
  return append_query(redirect_to, {{"code", code}});
}

Result<AuthorizeOutcome> AuthService::authorize(const std::string& provider, const std::string& redirect_to,
                                                const std::optional<std::string>& code_challenge,
                                                const std::optional<std::string>& code_challenge_method) {
  if (provider != kGoogle) {
    return errors::validation("Unsupported provider: provider is not enabled");
  }
  std::optional<PkceChallenge> pkce;
  // validate_pkce rejects a malformed pair and leaves pkce empty when both values are absent,
  // which the next check refuses.
  if (auto bad = validate_pkce(code_challenge, code_challenge_method, pkce)) return *bad;
  // Only the code flow is offered: a code without a challenge could be
  // redeemed by whoever intercepts the redirect.
  if (!pkce) return errors::validation("PKCE flow requires code_challenge and code_challenge_method");
  const std::string target = redirects_.resolve(redirect_to);
  // With auto-approval, the code is issued right away for the configured address and no consent
  // state is returned.
  if (auto email = auto_approve()) {
    return db_.write([&](SQLite::Database& db) {
      return AuthorizeOutcome{"", redirect_with_code(db, *email, target, pkce->challenge, pkce->method), target};
    });
  }
  // The state goes to the consent page raw, and only its digest is stored, together with the
  // resolved target and the challenge.
  const std::string state = random_token(24);
  db_.write([&](SQLite::Database& db) {
    const auto now = clock_.now();
    auth_store::insert_authorize_request(db, secret_digest(state),
                                         {kGoogle, target, pkce->challenge, pkce->method, now + kConsentLifetimeSeconds},
                                         now);
  });
  return AuthorizeOutcome{state, "", target};
}

Result<std::string> AuthService::answer_consent(const std::string& state, const std::string& raw_email, bool approve) {
  return db_.write([&](SQLite::Database& db) -> Result<std::string> {
    const std::string digest = secret_digest(state);
    auto request = auth_store::find_authorize_request(db, digest);
    // A request that is missing or past its expiry gets the same answer, and an expired row is
    // removed.
    if (!request || request->expires_at <= clock_.now()) {
      if (request) auth_store::delete_authorize_request(db, digest);
      return errors::auth(400, "bad_oauth_state", "This sign-in request has expired. Please start again.");
    }
    if (!approve) {
      auth_store::delete_authorize_request(db, digest);
      // Cancelling deletes the request and sends the browser back to the target with an
      // access_denied error.
      return append_query(request->redirect_to,
                          {{"error", "access_denied"}, {"error_description", "The user cancelled the sign-in."}});
    }
    const std::string email = normalize_email(raw_email);
    // The request is deleted only after the address passes, so a mistyped address can be corrected
    // within the same request.
    if (!is_valid_email(email)) return errors::validation("Unable to validate email address: invalid format");
    auth_store::delete_authorize_request(db, digest);
    return redirect_with_code(db, email, request->redirect_to, request->code_challenge, request->code_challenge_method);
  });
}

void AuthService::set_auto_approve(std::optional<std::string> email) {
  // The mutex guards only the address, which can be changed while requests read it through
  // auto_approve.
  std::lock_guard lock(auto_approve_mutex_);
  auto_approve_ = std::move(email);
}

std::optional<std::string> AuthService::auto_approve() const {
  std::lock_guard lock(auto_approve_mutex_);
  return auto_approve_;
}

Result<auth_store::User> AuthService::ensure_password_user(const std::string& raw_email, const std::string& password) {
  const std::string email = normalize_email(raw_email);
  if (!is_valid_email(email)) return errors::validation("Unable to validate email address: invalid format");
  if (auto weak = check_new_password(password)) return *weak;
  // An existing account is returned as stored; the given password is neither compared nor applied,
  // so repeated seeding changes nothing.
  if (auto existing = db_.read([&](SQLite::Database& db) { return auth_store::find_user_by_email(db, email); })) {
    return *existing;
  }
  // Hashing runs between the read and the write, outside the write.
  std::string hash = hash_password(password, settings_.password_hash_iterations);
  return db_.write([&](SQLite::Database& db) -> Result<auth_store::User> {
    // The address is checked again because another writer may have created the account after the
    // read above.
    if (auto existing = auth_store::find_user_by_email(db, email)) return *existing;
    // Accounts made here are confirmed at once, so password sign-in works without a confirmation
    // mail.
    return create_user(db, email, hash, "email", nlohmann::json::object(), true);
  });
}

std::vector<auth_store::Mail> AuthService::outbox() {
  return db_.read([](SQLite::Database& db) { return auth_store::list_mail(db); });
}

}  // namespace quorvel::devbackend
