/*
 * Tests the JWT codec and the strict base64url helpers. It covers a round trip and a table of
 * tampered or malformed tokens that must each end as a 403 bad_jwt. It also checks that the anon
 * key is stable per secret and that non-canonical base64url is refused. Forged tokens are built by
 * swapping one dot-separated part of a genuinely signed token with with_part.
 */
#include "crypto/jwt.hpp"

#include <gtest/gtest.h>

#include "crypto/encoding.hpp"

namespace quorvel::devbackend {
namespace {

const std::string kSecret = "test-secret-test-secret-test-secret-42";
// A fixed clock for verify; it lies below the anon key's exp, so that key still verifies in
// AnonKeyIsFixedPerSecret.
constexpr std::int64_t kNow = 1'800'000'000;

// Expects a token with at least two dots; index 0, 1 or 2 picks the header, payload or signature.
// Example: with_part("h.p.s", 2, "") gives "h.p.".
std::string with_part(const std::string& token, int index, const std::string& replacement) {
  auto a = token.find('.');
  auto b = token.find('.', a + 1);
  std::string parts[3] = {token.substr(0, a), token.substr(a + 1, b - a - 1), token.substr(b + 1)};
  parts[index] = replacement;
  return parts[0] + "." + parts[1] + "." + parts[2];
}

TEST(Jwt, SignedTokenVerifiesWithItsClaims) {
  JwtCodec codec(kSecret);
  auto claims = codec.verify(codec.sign({{"sub", "u1"}, {"exp", kNow + 60}}), kNow);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims.value()["sub"], "u1");
}

TEST(Jwt, RejectsEveryForgery) {
  JwtCodec codec(kSecret);
  const nlohmann::json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", kNow + 60}};
  const std::string good = codec.sign(claims);
  nlohmann::json admin = claims;
  admin["role"] = "service_role";
  struct Case {
    const char* name;
    std::string token;
  } cases[] = {
      {"other secret", JwtCodec("another-secret-another-secret-another").sign(claims)},
      {"alg none, no signature", with_part(with_part(good, 0, base64url_encode(R"({"alg":"none","typ":"JWT"})")), 2, "")},
      {"alg none, old signature", with_part(good, 0, base64url_encode(R"({"alg":"none","typ":"JWT"})"))},
      {"alg HS512 header", with_part(good, 0, base64url_encode(R"({"alg":"HS512","typ":"JWT"})"))},
      {"tampered payload", with_part(good, 1, base64url_encode(admin.dump()))},
      {"expired", codec.sign({{"sub", "u1"}, {"exp", kNow}})},
      {"no expiry", codec.sign({{"sub", "u1"}})},
      {"two parts", good.substr(0, good.rfind('.'))},
      {"four parts", good + ".x"},
      {"padding in signature", good + "="},
      {"empty", ""},
  };
  // "expired" signs exp equal to kNow, the boundary verify rejects, and "padding in signature"
  // fails because the strict decoder refuses "=".
  for (const auto& c : cases) {
    auto result = codec.verify(c.token, kNow);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().status, 403) << c.name;
    EXPECT_EQ(result.error().code, "bad_jwt") << c.name;
  }
}

TEST(Jwt, AnonKeyIsFixedPerSecret) {
  JwtCodec a(kSecret);
  // Two separate codec objects with the same secret must give the same key byte for byte, because
  // the claims are fixed.
  EXPECT_EQ(make_anon_key(a), make_anon_key(JwtCodec(kSecret)));
  EXPECT_NE(make_anon_key(a), make_anon_key(JwtCodec(kSecret + "x")));
  auto claims = a.verify(make_anon_key(a), kNow);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims.value()["role"], "anon");
}

TEST(Base64Url, RoundTripsAndRejectsNonCanonicalText) {
  // Lengths 0 to 3 cover every remainder of the 3-byte grouping, and the last input checks high
  // bytes and an embedded zero, hence the explicit length 4.
  for (std::string bytes : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                            std::string("\xff\xfe\x00\x01", 4)}) {
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
  }
  // Each case is refused for its own reason: padding, non-zero trailing bits, a lone character
  // that cannot hold a byte, a character outside the alphabet, and whitespace.
  for (const char* bad : {"Zg=", "Zh", "a", "Zm9v!", "Zm 9v"}) {
    EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quorvel::devbackend
