/*
 * Checks that the callback page forwards only code, error and error_description to the desktop
 * deep link, re-encoded, and that hostile values cannot escape the HTML attribute or the script
 * they land in.
 */
#include <gtest/gtest.h>

#include "pages/auth_pages.hpp"

namespace quorvel::devbackend {
namespace {

TEST(CallbackPage, ForwardsCodeOrErrorReEncoded) {
  struct Case {
    const char* query;
    std::optional<std::string> link;
  } cases[] = {
      {"target=desktop&code=abc-123", "quorvel://auth-callback?code=abc-123"},
      {"code=abc&target=desktop&state=s", "quorvel://auth-callback?code=abc"},
      {"target=desktop&error=access_denied&error_description=User+said+no",
       "quorvel://auth-callback?error=access_denied&error_description=User%20said%20no"},
      {"target=desktop&code=a%26b%3Dc%23d", "quorvel://auth-callback?code=a%26b%3Dc%23d"},
      {"target=desktop", "quorvel://auth-callback"},
      {"target=web&code=abc", std::nullopt},
      {"code=abc", std::nullopt},
  };
  // In these cases, state is dropped and key order follows the forward list. "+" decodes to a
  // space that comes back as %20. The escapes %26, %3D and %23 decode to the characters & = # and
  // are encoded again, so they cannot split the link's query or start a fragment.
  for (const auto& c : cases) EXPECT_EQ(callback_deep_link(parse_query(c.query)), c.link) << c.query;
}

TEST(CallbackPage, HostileValuesNeverBreakOutOfTheirContext) {
  const QueryParams params = {{"target", "desktop"},
                              {"code", R"("><script>alert(1)</script>)"},
                              {"error", "x' onload='alert(2)"},
                              {"error_description", "</script><script>alert(3)</script>&amp;\xC3\xBC\n"}};
  const std::string page = callback_page(params);
  // The raw payload must not appear anywhere; its escaped form in the attribute and its %-encoded
  // form in the link are what remain.
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("onload='"), std::string::npos);
  // One script element only: ours.
  EXPECT_EQ(page.find("<script>"), page.rfind("<script>"));
  EXPECT_NE(page.find("Open Quorvel"), std::string::npos);
  const std::string link = *callback_deep_link(params);
  // The meta refresh URL carries the percent-encoded code, which shows that the quote and angle
  // brackets never reached the attribute raw.
  EXPECT_NE(page.find("http-equiv=\"refresh\" content=\"0;url=quorvel://auth-callback?code=%22%3E%3Cscript%3E"),
            std::string::npos);
  // The UTF-8 bytes C3 BC and the newline come out as %C3%BC and %0A, and the literal "&amp;" is
  // encoded too rather than read as an entity.
  EXPECT_NE(link.find("error_description=%3C%2Fscript%3E%3Cscript%3Ealert%283%29%3C%2Fscript%3E%26amp%3B%C3%BC%0A"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvel::devbackend
