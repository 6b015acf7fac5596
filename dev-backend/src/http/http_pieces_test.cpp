/*
 * Unit tests for the small HTTP helpers: the two error-body formats, the dated API-version check,
 * request log lines, URL decoding, encoding and parsing, and HTML and JavaScript escaping. The
 * table-driven cases print their input when an expectation fails.
 */
#include <gtest/gtest.h>

#include "http/html.hpp"
#include "http/request_log.hpp"
#include "http/responses.hpp"
#include "http/url.hpp"

namespace quorvel::devbackend {
namespace {

// With the flag true, the body has code and message with the extra members merged in. With it
// false, the body has a numeric code, error_code and msg. A gateway error carries only message.
TEST(ErrorBody, AuthErrorsComeInTwoFormats) {
  ApiError weak = errors::auth(422, "weak_password", "Password should be at least 6 characters.");
  weak.extra = {{"weak_password", {{"reasons", {"length"}}}}};
  EXPECT_EQ(error_body(weak, true),
            nlohmann::json::parse(R"({"code":"weak_password","message":"Password should be at least 6 characters.",
                                      "weak_password":{"reasons":["length"]}})"));
  EXPECT_EQ(error_body(weak, false),
            nlohmann::json::parse(R"({"code":422,"error_code":"weak_password","msg":"Password should be at least 6 characters.",
                                      "weak_password":{"reasons":["length"]}})"));
  EXPECT_EQ(error_body(errors::gateway(401, "Invalid API key"), true), nlohmann::json({{"message", "Invalid API key"}}));
}

// Only well-formed, zero-padded YYYY-MM-DD dates from 2024-01-01 onward count. Unpadded parts,
// month 13, day 00, trailing text and a non-date all fail.
TEST(ErrorBody, OnlyDatesFromTheFirstVersionOnSelectTheNewFormat) {
  struct Case {
    const char* header;
    bool dated;
  } cases[] = {{"2024-01-01", true},  {"2025-11-30", true},  {"2023-12-31", false}, {"2024-1-01", false},
               {"2024-13-01", false}, {"2024-01-00", false}, {"latest", false},     {"", false},
               {"2024-01-01x", false}};
  for (const auto& c : cases) EXPECT_EQ(is_dated_api_version(c.header), c.dated) << c.header;
}

// The query is dropped, so the token never reaches the log. Newline and ESC are replaced, and a
// 5000-character path is cut short.
TEST(RequestLog, DropsQueryAndNeutralizesControlCharacters) {
  EXPECT_EQ(request_log_line("GET", "/auth/v1/verify?token=secret", 200, 1.25), "GET /auth/v1/verify 200 1.2ms");
  std::string line = request_log_line("GET", "/x\n[info] forged\x1b", 404, 0);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_LT(request_log_line("GET", std::string(5000, 'a'), 404, 0).size(), 300u);
}

// With the second argument true, '+' becomes a space. An escape without two hex digits is kept
// literally.
TEST(Url, FormDecodingReadsPercentAndPlus) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plan%2Cbilling_cycle%2Cfull_name", "plan,billing_cycle,full_name"},
      {"a+b", "a b"},
      {"%28id%29", "(id)"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"%2B", "+"},
      {"100%", "100%"},     // a lone percent stays
      {"%zz%4", "%zz%4"},   // so does one without two hex digits
      {"%e9", "\xe9"},      // lower-case hex is accepted
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in, true), c.out) << c.in;
}

TEST(Url, QueryParsingAndEncoding) {
  // The empty segment between "&&" is skipped, so six segments give five pairs. "c" with no '='
  // gets an empty value.
  auto params = parse_query("a=1&b=x%20y+z&&c&d=%zz&e=%C3%BC");
  ASSERT_EQ(params.size(), 5u);
  EXPECT_EQ(params[1], (std::pair<std::string, std::string>{"b", "x y z"}));
  EXPECT_EQ(params[2], (std::pair<std::string, std::string>{"c", ""}));
  EXPECT_EQ(params[3].second, "%zz");
  EXPECT_EQ(params[4].second, "\xC3\xBC");
  // A table request's query: pairs keep their order and both sides are decoded.
  auto table = parse_query("select=id%2Ctitle&&user_id=eq.a+b&flag&order=created_at.desc");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], (std::pair<std::string, std::string>{"select", "id,title"}));
  EXPECT_EQ(table[1], (std::pair<std::string, std::string>{"user_id", "eq.a b"}));
  EXPECT_EQ(table[2], (std::pair<std::string, std::string>{"flag", ""}));
  EXPECT_EQ(table[3].first, "order");
  // '~' stays as it is, and é is encoded as its two UTF-8 bytes.
  EXPECT_EQ(percent_encode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
  EXPECT_EQ(append_query("http://h/p", {{"code", "1"}}), "http://h/p?code=1");
  EXPECT_EQ(append_query("http://h/p?target=desktop", {{"code", "1"}}), "http://h/p?target=desktop&code=1");
  // The new pair goes after the existing query and before the fragment.
  EXPECT_EQ(append_query("http://h/p?x=1#frag", {{"e", "a b"}}), "http://h/p?x=1&e=a%20b#frag");
}

TEST(Url, ParsesOnlyPlainHttpUrls) {
  // The scheme and host are lower-cased, the port is kept, and the fragment is not part of path or
  // query.
  auto u = parse_http_url("HTTP://LocalHost:80/a?b=c#d");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "http");
  EXPECT_EQ(u->authority, "localhost:80");
  EXPECT_EQ(u->path, "/a");
  EXPECT_EQ(u->query, "b=c");
  // Rejects other schemes, userinfo, a missing scheme, an empty host, and a backslash in the
  // authority.
  for (const char* bad : {"javascript:alert(1)", "quorvel://x", "http://evil@127.0.0.1/", "//h/p", "http:///p",
                          "http://h\\@evil/"}) {
    EXPECT_FALSE(parse_http_url(bad)) << bad;
  }
}

TEST(Html, EscapesForMarkupAndScript) {
  EXPECT_EQ(html_escape(R"(<a href="x">'&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  // The input combines a script end tag, a comment opener, a quote, a backslash, U+2028 and an
  // invalid 0xFF byte.
  std::string js = js_string_literal("</script><!--\"\\\xE2\x80\xA8\xff");
  EXPECT_EQ(js.find("</"), std::string::npos);
  EXPECT_EQ(js.find("<!--"), std::string::npos);
  for (char c : js.substr(1, js.size() - 2)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F && c != '"') << js;
  }
  EXPECT_EQ(js_string_literal("\xC3\xBC\xF0\x9F\x98\x80\xC0\xAF"), R"("\u00fc\ud83d\ude00\ufffd\ufffd")");
}

}  // namespace
}  // namespace quorvel::devbackend
