#include "services/auth_validation.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend {
namespace {

TEST(EmailRules, NormalizesAndValidates) {
  EXPECT_EQ(normalize_email("  Ann.Lee@Example.COM \n"), "ann.lee@example.com");
  for (const char* ok : {"a@b.co", "first.last+tag@mail.example.org", "x_y@sub-domain.example.io"}) {
    EXPECT_TRUE(is_valid_email(ok)) << ok;
  }
  for (const char* bad : {"", "plain", "@b.co", "a@", "a@b", "a@b.c", "a@@b.co", "a b@c.de", ".a@b.co",
                          "a..b@c.de", "a@-b.co", "a@b..co", "a@b.c0", "ü@b.co", "a@b.co<script>"}) {
    EXPECT_FALSE(is_valid_email(bad)) << bad;
  }
}

TEST(PasswordRules, LengthLimitsCountCharacters) {
  struct Case {
    std::string password;
    int status;  // 0 = accepted
  } cases[] = {
      {"12345", 422}, {"123456", 0}, {std::string(72, 'x'), 0}, {std::string(73, 'x'), 400},
      {"ééééé", 422},  // 10 bytes, 5 characters
      {"éééééé", 0},
  };
  for (const auto& c : cases) {
    auto error = check_new_password(c.password);
    EXPECT_EQ(error ? error->status : 0, c.status) << c.password;
  }
  auto weak = check_new_password("abc");
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak->code, "weak_password");
  EXPECT_EQ(weak->extra["weak_password"]["reasons"], nlohmann::json::array({"length"}));
}

TEST(PkceRules, ChallengeFormatAndMethod) {
  const std::string c43(43, 'a');
  struct Case {
    std::optional<std::string> challenge, method;
    bool ok;
    bool present;
  } cases[] = {
      {std::nullopt, std::nullopt, true, false},
      {c43, "s256", true, true},
      {c43, "S256", true, true},
      {c43, "PLAIN", true, true},
      {std::string(128, '~'), "plain", true, true},
      {"aA0._~-" + std::string(36, 'z'), "s256", true, true},
      {std::string(42, 'a'), "s256", false, false},
      {std::string(129, 'a'), "s256", false, false},
      {std::string(42, 'a') + "=", "s256", false, false},
      {std::string(42, 'a') + "/", "s256", false, false},
      {c43, "sha256", false, false},
      {c43, std::nullopt, false, false},
      {std::nullopt, "s256", false, false},
  };
  for (const auto& c : cases) {
    std::optional<PkceChallenge> out;
    auto error = validate_pkce(c.challenge, c.method, out);
    EXPECT_EQ(!error, c.ok) << c.challenge.value_or("-") << " " << c.method.value_or("-");
    EXPECT_EQ(out.has_value(), c.present);
    if (error) EXPECT_EQ(error->code, "validation_failed");
  }
}

TEST(PkceRules, VerifierMatchesChallenge) {
  // The worked example of RFC 7636, appendix B.
  const PkceChallenge s256{"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", "s256"};
  EXPECT_TRUE(pkce_matches("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", s256));
  EXPECT_FALSE(pkce_matches("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXj", s256));
  EXPECT_FALSE(pkce_matches(s256.challenge, s256));
  const PkceChallenge plain{std::string(50, 'q'), "plain"};
  EXPECT_TRUE(pkce_matches(std::string(50, 'q'), plain));
  EXPECT_FALSE(pkce_matches(std::string(51, 'q'), plain));
}

}  // namespace
}  // namespace quorvel::devbackend
