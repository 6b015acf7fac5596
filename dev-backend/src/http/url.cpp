/*
 * Percent-encodes and decodes URL text, splits and builds form-style query strings, and takes
 * absolute http(s) URLs apart. parse_query splits on '&' and then on the first '=', decoding both
 * halves with percent_decode, where '+' means a space. encode_query and append_query go the other
 * way through percent_encode, so a parsed query comes back in canonical upper-case %XX form.
 * parse_http_url refuses any URL whose host part could read two ways.
 */
#include "http/url.hpp"

#include <algorithm>
#include <cctype>

namespace quorvel::devbackend {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}
}  // namespace

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Two characters must follow '%'; "%4" at the end or "%zz" is kept literally.
    if (c == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For example, "%2B" gives 2*16+11 = 43, '+'. It stays a plus because the escape is
        // consumed before the plus-to-space check.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (plus_is_space && c == '+') ? ' ' : c;
  }
  return out;
}

QueryParams parse_query(std::string_view query) {
  QueryParams out;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // A trailing or doubled '&' yields an empty pair, which is skipped.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    // A key without '=' gets an empty value. Only the first '=' splits, so "a=b=c" gives key a
    // with value "b=c".
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    out.emplace_back(percent_decode(key, true), percent_decode(value, true));
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High nibble, then low: byte 0xC3 becomes "%C3", in upper-case hex.
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string encode_query(const QueryParams& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += '&';
    out += percent_encode(key) + "=" + percent_encode(value);
  }
  return out;
}

std::string append_query(const std::string& url, const QueryParams& params) {
  if (params.empty()) return url;
  auto hash = url.find('#');
  std::string base = url.substr(0, hash);
  std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
  // With no '?' yet, one is added; if the base ends in '?' or '&', nothing is added; otherwise
  // '&'. For example, "x?a=1#f" with b=2 gives "x?a=1&b=2#f".
  char joiner = base.find('?') == std::string::npos ? '?' : (base.back() == '?' || base.back() == '&' ? '\0' : '&');
  if (joiner) base += joiner;
  return base + encode_query(params) + fragment;
}

std::optional<UrlParts> parse_http_url(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  UrlParts parts;
  parts.scheme = lower(url.substr(0, colon));
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(colon + 3);
  auto hash = rest.find('#');
  rest = rest.substr(0, hash);
  // The authority ends at the first '/' or '?'; the fragment was already cut off above.
  auto authority_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authority_end);
  // '@' marks user info, and browsers treat a backslash like a slash; either can make the visible
  // host differ from the one connected to.
  if (authority.empty() || authority.find('@') != std::string_view::npos ||
      authority.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  // Spaces, control bytes and non-ASCII bytes in the host are refused.
  for (unsigned char c : authority) {
    if (c <= 0x20 || c >= 0x7F) return std::nullopt;
  }
  parts.authority = lower(authority);
  rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  auto question = rest.find('?');
  parts.path = std::string(rest.substr(0, question));
  if (parts.path.empty()) parts.path = "/";
  if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
  return parts;
}

}  // namespace quorvel::devbackend
