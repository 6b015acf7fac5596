/*
 * Renders the HTML pages a browser sees during sign-in: the simulated consent form, plain message
 * pages, the callback page that hands the result to the desktop app, and the dev outbox of sent
 * mail. Outside values go through html_escape for markup and attributes, or through
 * js_string_literal inside the script. The deep link is rebuilt from only three known parameters,
 * so nothing else the callback received is passed on.
 */
#include "pages/auth_pages.hpp"

#include "http/html.hpp"
#include "services/auth_json.hpp"

namespace quorvel::devbackend {

namespace {
constexpr const char* kDeepLink = "quorvel://auth-callback";

// Returns the first pair with that key, and later duplicates are ignored. The pointer refers into
// params, so it is valid only while params lives.
const std::string* find_param(const QueryParams& params, const std::string& key) {
  for (const auto& [k, v] : params) {
    if (k == key) return &v;
  }
  return nullptr;
}
}  // namespace

std::string consent_page(const std::string& state, const std::string& redirect_to, const std::string& email,
                         const std::string& error) {
  std::string body = "<h1>Sign in with Google</h1>";
  body += "<p>Quorvel wants to sign you in.";
  if (!redirect_to.empty()) body += " You will return to <code>" + html_escape(redirect_to) + "</code>.";
  body += "</p>";
  if (!error.empty()) body += "<p role=\"alert\" style=\"color:#b3261e\">" + html_escape(error) + "</p>";
  // state is posted back in a hidden field together with the chosen action. Cancel uses
  // formnovalidate so that the required email field does not block it.
  body +=
      "<form method=\"post\" action=\"/auth/v1/authorize/consent\">"
      "<input type=\"hidden\" name=\"state\" value=\"" + html_escape(state) + "\">"
      "<label for=\"email\">Continue as</label>"
      "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"email\" required "
      "placeholder=\"you@example.com\" value=\"" + html_escape(email) + "\">"
      "<button type=\"submit\" name=\"action\" value=\"continue\">Continue</button>"
      "<button type=\"submit\" name=\"action\" value=\"cancel\" class=\"secondary\" formnovalidate>Cancel</button>"
      "</form>";
  return html_page("Sign in with Google", body);
}

std::string message_page(const std::string& title, const std::string& text) {
  return html_page(title, "<h1>" + html_escape(title) + "</h1><p>" + html_escape(text) + "</p>");
}

std::optional<std::string> callback_deep_link(const QueryParams& params) {
  const std::string* target = find_param(params, "target");
  // Any target other than exactly "desktop", or none at all, yields no link.
  if (!target || *target != "desktop") return std::nullopt;
  QueryParams forward;
  // Only these keys are forwarded, in this order, and each is re-encoded by append_query. For
  // example, code=a%26b is parsed to "a&b" and comes out as code=a%26b again.
  for (const char* key : {"code", "error", "error_description"}) {
    if (const std::string* value = find_param(params, key)) forward.emplace_back(key, *value);
  }
  return append_query(kDeepLink, forward);
}

std::string callback_page(const QueryParams& params) {
  auto link = callback_deep_link(params);
  if (!link) {
    return message_page("Sign-in finished", "You can close this window and return to Quorvel.");
  }
  // The link is HTML-escaped for the attributes; inside the script it is written as a JS string
  // literal instead.
  const std::string href = html_escape(*link);
  std::string head = "<meta http-equiv=\"refresh\" content=\"0;url=" + href + "\">";
  std::string body =
      "<h1>Returning to Quorvel</h1>"
      "<p>If Quorvel does not open by itself, use the button below.</p>"
      "<p><a class=\"button\" id=\"open-quorvel\" href=\"" + href + "\">Open Quorvel</a></p>"
      "<script>window.location.replace(" + js_string_literal(*link) + ");</script>";
  return html_page("Returning to Quorvel", body, head);
}

std::string outbox_page(const std::vector<auth_store::Mail>& mail) {
  std::string body = "<h1>Dev outbox</h1>";
  if (mail.empty()) {
    body += "<p>No mail has been sent.</p>";
  } else {
    body += "<table><tr><th>When</th><th>To</th><th>Subject</th><th>Link</th></tr>";
    for (const auto& m : mail) {
      // Each cell's text, including the link used as href, is escaped separately.
      body += "<tr><td>" + html_escape(iso_time(m.created_at)) + "</td><td>" + html_escape(m.to_email) +
              "</td><td>" + html_escape(m.subject) + "</td><td><a href=\"" + html_escape(m.link) +
              "\">Confirm</a></td></tr>";
    }
    body += "</table>";
  }
  return html_page("Dev outbox", body);
}

}  // namespace quorvel::devbackend
