/*
 * Registers the JSON authentication endpoints on the server. Handlers that take a body first parse
 * it into a JSON object and then into a typed request. They stop with an error response at the
 * first step that fails, so only a parsed request reaches AuthService. The answer helper turns
 * each service Result into either a 200 JSON reply or an error response. The token endpoint picks
 * its sign-in flow from the grant_type query parameter.
 */
#include "routes/auth_routes.hpp"

#include "http/json_body.hpp"
#include "http/responses.hpp"

namespace quorvel::devbackend {

namespace {

// Shared last step of the handlers: a successful Result is sent as status 200 JSON, and a failed
// one goes to respond_error together with the request.
template <class T>
void answer(const Request& req, Response& res, const Result<T>& result) {
  if (result) {
    respond_json(res, 200, result.value());
  } else {
    respond_error(req, res, result.error());
  }
}

// Chooses the sign-in flow by grant_type. Every branch validates the body before the service is
// called, and a missing or unknown grant type ends in a validation error.
Result<nlohmann::json> token_grant(AuthService& auth, const std::string& grant_type, const nlohmann::json& body) {
  if (grant_type == "password") {
    auto grant = parse_password_grant(body);
    if (!grant) return grant.error();
    return auth.sign_in_with_password(*grant);
  }
  if (grant_type == "pkce") {
    auto grant = parse_pkce_grant(body);
    if (!grant) return grant.error();
    return auth.exchange_code(*grant);
  }
  if (grant_type == "refresh_token") {
    auto token = parse_refresh_grant(body);
    if (!token) return token.error();
    return auth.refresh(*token);
  }
  return errors::validation("unsupported_grant_type");
}

}  // namespace

void register_auth_routes(HttpServer& server, AuthService& auth, bool autoconfirm) {
  server.get("/auth/v1/health", [](const Request&, Response& res) {
    respond_json(res, 200, {{"name", "quorvel-dev-backend"}, {"version", "0.1.2"},
                            {"description", "Local stand-in of the hosted authentication service"}});
  });

  // autoconfirm is captured by value, so the reported setting stays what it was when the routes
  // were registered.
  server.get("/auth/v1/settings", [autoconfirm](const Request&, Response& res) {
    respond_json(res, 200, {{"external", {{"email", true}, {"google", true}}},
                            {"disable_signup", false},
                            {"mailer_autoconfirm", autoconfirm}});
  });

  server.post("/auth/v1/signup", [&auth](const Request& req, Response& res) {
    auto body = parse_json_object(req.body);
    if (!body) return respond_error(req, res, body.error());
    auto request = parse_sign_up(*body);
    if (!request) return respond_error(req, res, request.error());
    answer(req, res, auth.sign_up(*request));
  });

  server.post("/auth/v1/token", [&auth](const Request& req, Response& res) {
    auto body = parse_json_object(req.body);
    if (!body) return respond_error(req, res, body.error());
    answer(req, res, token_grant(auth, req.get_param_value("grant_type"), *body));
  });

  server.post("/auth/v1/logout", [&auth](const Request& req, Response& res) {
    // Without a scope parameter, logout uses the global scope. The raw Authorization header goes
    // to the service, which decides what a missing or bad token means.
    std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    auto done = auth.logout(req.get_header_value("Authorization"), scope);
    if (!done) return respond_error(req, res, done.error());
    // Success carries no body, so the client gets 204 rather than a JSON reply.
    respond_no_content(res);
  });

  server.get("/auth/v1/user", [&auth](const Request& req, Response& res) {
    answer(req, res, auth.current_user(req.get_header_value("Authorization")));
  });
}

}  // namespace quorvel::devbackend
