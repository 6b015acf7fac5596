/*
 * Table-driven checks of the open_url gate: which URLs the default scopes accept with and without
 * a program, how the glob matcher treats stars, slashes and other characters, and how
 * read_open_url_args turns bad JSON arguments into the error text the page sees.
 */
#include "core/url_pattern.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(OpenUrl, AllowsOnlyTheDefaultPatternsWithoutAProgram) {
  const struct {
    std::string url;
    std::optional<std::string> with;
    std::optional<std::string> error;  // nothing: allowed
  } cases[] = {
      {"http://example.com/", {}, {}},
      {"https://accounts.example.com/o/auth?x=1&redirect=https://a/b#f", {}, {}},
      {"https://", {}, {}},
      {"mailto:someone@example.com", {}, {}},
      {"tel:+44 20 7946 0000", {}, {}},
      {"HTTPS://example.com/", {}, "Not allowed to open url HTTPS://example.com/"},
      {"file:///etc/passwd", {}, "Not allowed to open url file:///etc/passwd"},
      {"quorvel://auth-callback?code=abc", {}, "Not allowed to open url quorvel://auth-callback?code=abc"},
      {"javascript:alert(1)", {}, "Not allowed to open url javascript:alert(1)"},
      {"", {}, "Not allowed to open url "},
      {" https://example.com/", {}, "Not allowed to open url  https://example.com/"},
      {"https:/example.com", {}, "Not allowed to open url https:/example.com"},
      {"https://example.com/", "firefox",
       "Not allowed to open url https://example.com/ with firefox"},
      {"file:///tmp/x", "/bin/sh", "Not allowed to open url file:///tmp/x with /bin/sh"},
  };
  for (const auto& c : cases) {
    const auto result = check_open_url(default_open_scopes(), c.url, c.with);
    // Whether a refusal came back is checked first, so a wrong allow or refuse stops this case
    // before the error text is dereferenced.
    ASSERT_EQ(result.has_value(), c.error.has_value()) << c.url;
    if (result) {
      EXPECT_EQ(result->text, *c.error);
    }
  }
}

// With one backtrack point only the last star is retried, so 50 stars then "b" against 5000 'a's
// walks through the text once instead of trying every split among the stars.
TEST(MatchesPattern, StarIsAnyRunIncludingSlash) {
  const struct {
    std::string pattern, text;
    bool match;
  } cases[] = {
      {"*", "", true},
      {"a*", "a", true},
      {"a*c", "abc/def/c", true},
      {"a*c", "abc/def/cd", false},
      {"*b*b*", "abab", true},
      {"*b*b*", "ab", false},
      {"a?c", "abc", false},  // "?" is literal
      {"http://*", "http://", true},
      {"http://*", "http:/", false},
      {"", "", true},
      {"", "x", false},
      // Many stars against a long near-miss: must not blow up.
      {std::string(50, '*') + "b", std::string(5000, 'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches_pattern(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
  }
}

TEST(OpenUrl, ReadsArguments) {
  // A null "with" counts as absent and gives no program rather than an error.
  auto ok = read_open_url_args({{"url", "https://a/"}, {"with", nullptr}});
  ASSERT_TRUE(std::holds_alternative<OpenUrlArgs>(ok));
  EXPECT_FALSE(std::get<OpenUrlArgs>(ok).program);

  const struct {
    nlohmann::json args;
    std::string error;
  } refused[] = {
      {nlohmann::json::object(), "Invalid argument `url` for command `open_url`: the required key is missing"},
      {{{"url", 5}}, "Invalid argument `url` for command `open_url`: expected a text, got a number"},
      {{{"url", "https://a/"}, {"with", 1}},
       "Invalid argument `with` for command `open_url`: expected a text, got a number"},
  };
  for (const auto& c : refused) {
    auto read = read_open_url_args(c.args);
    ASSERT_TRUE(std::holds_alternative<BridgeError>(read)) << c.args;
    EXPECT_EQ(std::get<BridgeError>(read).text, c.error);
  }
}

}  // namespace
}  // namespace quorvel
