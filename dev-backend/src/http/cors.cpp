/*
 * Adds the cross-origin headers. Every response allows any origin and exposes the headers clients
 * read. A preflight lists the allowed methods and either echoes the requested headers or falls
 * back to a fixed default list, with a one-hour cache time.
 */
#include "http/cors.hpp"

#include <cctype>

namespace quorvel::devbackend {

namespace {
constexpr const char* kDefaultAllowedHeaders =
    "authorization, x-client-info, apikey, content-type, accept, accept-profile, content-profile, "
    "prefer, range, x-supabase-api-version";
constexpr const char* kExposedHeaders =
    "Content-Range, Content-Location, Location, X-Supabase-Api-Version, Preference-Applied";

// Only letters, digits, '-', '_', ',' and space are accepted. "authorization, content-type"
// passes, while anything with CR, LF or ':' fails. An empty value passes here, but the caller
// handles that case separately.
bool is_header_list(const std::string& value) {
  for (unsigned char c : value) {
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == ',' || c == ' ')) return false;
  }
  return true;
}
}  // namespace

void add_cors_headers(Response& res) {
  res.set_header("Access-Control-Allow-Origin", "*");
  res.set_header("Access-Control-Expose-Headers", kExposedHeaders);
}

void answer_preflight(const Request& req, Response& res) {
  res.status = 200;
  res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
  std::string requested = req.get_header_value("Access-Control-Request-Headers");
  // Only a plain header-name list is echoed; anything else could smuggle
  // text into the response's header block.
  res.set_header("Access-Control-Allow-Headers",
                 !requested.empty() && is_header_list(requested) ? requested : kDefaultAllowedHeaders);
  // Browsers may reuse this preflight answer for 3600 seconds.
  res.set_header("Access-Control-Max-Age", "3600");
  res.set_content("ok", "text/plain");
}

}  // namespace quorvel::devbackend
