/*
 * Registers the browser-facing auth pages: provider authorize, the consent form post, the e-mail
 * confirmation link and the callback page. Each handler hands request parameters to the
 * AuthService and turns its result into a redirect or an HTML page. Only authorize answers
 * failures through the API error response; the others render HTML with the error's status.
 * Handlers capture auth by reference, so the service must outlive the server.
 */
#include "http/responses.hpp"
#include "http/url.hpp"
#include "pages/auth_pages.hpp"
#include "routes/auth_routes.hpp"

namespace quorvel::devbackend {

namespace {
std::optional<std::string> optional_param(const Request& req, const char* name) {
  // An absent parameter becomes nullopt rather than an empty string, so the service can tell a
  // missing challenge from an empty one.
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

QueryParams query_of(const Request& req) {
  // The raw target keeps the parameters in order and undecoded.
  auto question = req.target.find('?');
  // With no '?' there are no parameters.
  return question == std::string::npos ? QueryParams{} : parse_query(std::string_view(req.target).substr(question + 1));
}
}  // namespace

void register_auth_pages(HttpServer& server, AuthService& auth) {
  server.get("/auth/v1/authorize", [&auth](const Request& req, Response& res) {
    auto outcome = auth.authorize(req.get_param_value("provider"), req.get_param_value("redirect_to"),
                                  optional_param(req, "code_challenge"), optional_param(req, "code_challenge_method"));
    if (!outcome) return respond_error(req, res, outcome.error());
    // A non-empty redirect_url takes precedence; otherwise the consent page carries the state and
    // target.
    if (!outcome->redirect_url.empty()) return respond_redirect(res, outcome->redirect_url);
    respond_html(res, 200, consent_page(outcome->consent_state, outcome->target));
  });

  server.post("/auth/v1/authorize/consent", [&auth](const Request& req, Response& res) {
    const std::string state = req.get_param_value("state");
    const std::string email = req.get_param_value("email");
    // Any action other than "cancel", including a missing one, counts as approval.
    const bool approve = req.get_param_value("action") != "cancel";
    auto target = auth.answer_consent(state, email, approve);
    if (target) return respond_redirect(res, *target);
    // A validation failure re-renders the form with the entered email and the message. Any other
    // error shows an expiry page with the error's own status.
    if (target.error().code == "validation_failed") {
      return respond_html(res, 400, consent_page(state, "", email, target.error().message));
    }
    respond_html(res, target.error().status, message_page("Sign-in expired", target.error().message));
  });

  server.get("/auth/v1/verify", [&auth](const Request& req, Response& res) {
    auto email = auth.confirm_email(req.get_param_value("token"));
    if (!email) {
      // The page text is fixed, so it never reveals why the token was refused.
      return respond_html(res, email.error().status,
                          message_page("Link expired", "This confirmation link is invalid or has expired."));
    }
    respond_html(res, 200,
                 message_page("E-mail confirmed", "Your e-mail address " + *email +
                                                      " is confirmed. You can now sign in to Quorvel."));
  });

  server.get("/auth-callback.html", [](const Request& req, Response& res) {
    respond_html(res, 200, callback_page(query_of(req)));
  });
}

}  // namespace quorvel::devbackend
