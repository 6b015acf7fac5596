#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::devbackend {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Form decoding of a query string ("+" is a space). Malformed escapes are
// kept as written; pairs keep their order.
QueryParams parse_query(std::string_view query);
std::string percent_decode(std::string_view text, bool plus_is_space);
// Encodes everything but the unreserved characters of RFC 3986.
std::string percent_encode(std::string_view text);
std::string encode_query(const QueryParams& params);

// Adds parameters to a URL's query, before any fragment.
std::string append_query(const std::string& url, const QueryParams& params);

struct UrlParts {
  std::string scheme;     // lower case
  std::string authority;  // host[:port], lower case
  std::string path;       // "/" when empty
  std::string query;      // without "?"
};
// Absolute http(s) URLs only; none for anything else (including URLs with
// user info, which could disguise the host).
std::optional<UrlParts> parse_http_url(std::string_view url);

}  // namespace quorvel::devbackend
