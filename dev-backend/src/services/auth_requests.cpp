/*
 * Turns parsed JSON bodies of the sign-up and token endpoints into typed requests. Each parser
 * first reads members through string_member, whose result is either an error for a wrong type or
 * an optional string. Any error is returned before values are checked. Missing and empty values
 * then become validation errors, addresses are normalized, and sign-up also checks the metadata
 * object, the password strength and the PKCE pair.
 */
#include "services/auth_requests.hpp"

#include "http/json_body.hpp"

namespace quorvel::devbackend {

namespace {
ApiError invalid_email() { return errors::validation("Unable to validate email address: invalid format"); }
}  // namespace

Result<SignUpRequest> parse_sign_up(const nlohmann::json& body) {
  auto email = string_member(body, "email");
  auto password = string_member(body, "password");
  auto challenge = string_member(body, "code_challenge");
  auto method = string_member(body, "code_challenge_method");
  // Type errors are reported first, in this member order, before any value is looked at.
  for (const auto* r : {&email, &password, &challenge, &method}) {
    if (!*r) return r->error();
  }
  SignUpRequest out;
  // An absent or null "data" keeps the default empty object; any other non-object is a bad_json
  // error.
  if (auto data = body.find("data"); data != body.end() && !data->is_null()) {
    if (!data->is_object()) return errors::bad_json("member 'data' must be an object");
    out.data = *data;
  }
  // A missing email is normalized as an empty string and left to is_valid_email, so the address is
  // checked before the password.
  out.email = normalize_email(email->value_or(""));
  if (!is_valid_email(out.email)) return invalid_email();
  if (!password->has_value() || (*password)->empty()) {
    return errors::validation("Signup requires a valid password");
  }
  out.password = **password;
  if (auto weak = check_new_password(out.password)) return *weak;
  // validate_pkce receives the optional challenge and method as read and fills out.pkce, so a
  // request without either still reaches it.
  if (auto bad = validate_pkce(*challenge, *method, out.pkce)) return *bad;
  return out;
}

Result<PasswordGrant> parse_password_grant(const nlohmann::json& body) {
  auto email = string_member(body, "email");
  auto password = string_member(body, "password");
  if (!email) return email.error();
  if (!password) return password.error();
  // Missing and empty values are treated alike, and both members are checked before either is
  // reported.
  if (!email->has_value() || (*email)->empty() || !password->has_value() || (*password)->empty()) {
    return errors::validation("A valid email and password are required");
  }
  return PasswordGrant{normalize_email(**email), **password};
}

Result<PkceGrant> parse_pkce_grant(const nlohmann::json& body) {
  auto code = string_member(body, "auth_code");
  auto verifier = string_member(body, "code_verifier");
  if (!code) return code.error();
  if (!verifier) return verifier.error();
  if (!code->has_value() || (*code)->empty() || !verifier->has_value() || (*verifier)->empty()) {
    return errors::validation("invalid request: both auth code and code verifier should be non-empty");
  }
  return PkceGrant{**code, **verifier};
}

Result<std::string> parse_refresh_grant(const nlohmann::json& body) {
  auto token = string_member(body, "refresh_token");
  if (!token) return token.error();
  if (!token->has_value() || (*token)->empty()) {
    // An empty or missing token yields the same refresh_token_not_found answer that AuthService
    // gives for an unknown token.
    return errors::auth(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  }
  return **token;
}

}  // namespace quorvel::devbackend
