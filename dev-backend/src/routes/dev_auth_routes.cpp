/*
 * Registers development endpoints. One lists the outbox of mail the auth service has recorded, and
 * the other sets or clears the address that provider sign-in approves without asking. The outbox
 * answers as an HTML page unless JSON is asked for. The approval endpoint accepts only a
 * normalized, valid address or null.
 */
#include "http/json_body.hpp"
#include "http/responses.hpp"
#include "pages/auth_pages.hpp"
#include "routes/auth_routes.hpp"
#include "services/auth_json.hpp"
#include "services/auth_validation.hpp"

namespace quorvel::devbackend {

void register_dev_auth_routes(HttpServer& server, AuthService& auth) {
  server.get("/_dev/outbox", [&auth](const Request& req, Response& res) {
    auto mail = auth.outbox();
    // JSON is chosen by either a format=json query parameter or an Accept header containing
    // application/json. Anything else, including no Accept header, gets the HTML page.
    const bool json = req.get_param_value("format") == "json" ||
                      req.get_header_value("Accept").find("application/json") != std::string::npos;
    if (!json) return respond_html(res, 200, outbox_page(mail));
    nlohmann::json list = nlohmann::json::array();
    for (const auto& m : mail) {
      list.push_back({{"id", m.id}, {"to", m.to_email}, {"subject", m.subject}, {"body", m.body},
                      {"link", m.link}, {"created_at", iso_time(m.created_at)}});
    }
    respond_json(res, 200, list);
  });

  // Tests and scripted runs sign in with the provider without a browser:
  // {"email": "a@b.c"} approves every later /authorize as that address,
  // {"email": null} asks again.
  server.post("/_dev/google-auto-approve", [&auth](const Request& req, Response& res) {
    auto body = parse_json_object(req.body);
    if (!body) return respond_error(req, res, body.error());
    auto email = string_member(*body, "email");
    if (!email) return respond_error(req, res, email.error());
    // A null email clears automatic approval, so the consent page is shown again on later
    // authorize requests.
    if (!email->has_value()) {
      auth.set_auto_approve(std::nullopt);
      return respond_json(res, 200, {{"email", nullptr}});
    }
    // The address is normalized before it is checked, and the normalized value is the one stored
    // and echoed back.
    std::string normalized = normalize_email(**email);
    if (!is_valid_email(normalized)) {
      return respond_error(req, res, errors::validation("Unable to validate email address: invalid format"));
    }
    auth.set_auto_approve(normalized);
    respond_json(res, 200, {{"email", normalized}});
  });
}

}  // namespace quorvel::devbackend
