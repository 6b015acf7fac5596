// Request bodies and query strings as an attacker may send them: whatever
// the bytes, parsing and the pages built from them must not crash, and the
// pages must hold no unescaped markup from the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crypto/jwt.hpp"
#include "http/html.hpp"
#include "http/json_body.hpp"
#include "http/request_log.hpp"
#include "http/responses.hpp"
#include "http/url.hpp"
#include "pages/auth_pages.hpp"
#include "services/auth_requests.hpp"
#include "services/redirect_policy.hpp"
#include "services/request_guard.hpp"

using namespace quorvel::devbackend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto body = parse_json_object(input)) {
    (void)parse_sign_up(*body);
    (void)parse_password_grant(*body);
    (void)parse_pkce_grant(*body);
    (void)parse_refresh_grant(*body);
    (void)to_json_text(*body);
  } else {
    (void)to_json_text(error_body(body.error(), true));
  }

  const QueryParams params = parse_query(input);
  const std::string page = callback_page(params);
  if (page.find("<script>") != page.rfind("<script>")) std::abort();  // a second, injected script
  if (auto link = callback_deep_link(params)) {
    for (unsigned char c : *link) {
      if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\'') std::abort();
    }
  }
  const std::string text(input);
  static const RedirectPolicy policy({"http://127.0.0.1:54321/auth-callback.html", "https://a.example/x/*"},
                                     "http://127.0.0.1:54321/auth-callback.html");
  (void)policy.resolve(text);
  (void)append_query(text, params);
  (void)is_dated_api_version(text);
  (void)bearer_token(input);
  static const JwtCodec codec("fuzz-secret-fuzz-secret-fuzz-secret-0001");
  (void)codec.verify(input, 0);
  if (request_log_line("GET", input, 200, 0).find('\n') != std::string::npos) std::abort();
  if (js_string_literal(input).find("</") != std::string::npos) std::abort();
  return 0;
}
