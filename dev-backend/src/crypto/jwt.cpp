/*
 * Signs and verifies HS256 tokens with the codec's one secret. sign encodes a fixed header and the
 * dumped claims, joins them with a dot and appends the base64url HMAC of that text. verify splits
 * a token at exactly two dots and checks the header's alg. It then recomputes the HMAC over the
 * same received header.payload text, and only after that reads the claims and their exp.
 * make_anon_key calls sign on a fixed claim set, so its output depends only on the secret.
 */
#include "crypto/jwt.hpp"

#include "crypto/encoding.hpp"

namespace quorvel::devbackend {

namespace {

// Every rejection in verify goes through here, so all of them share status 403 and code bad_jwt
// and differ only in the reason text.
ApiError bad_jwt(const std::string& why) {
  return errors::auth(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + why);
}

// Returns nothing for bad base64url, for text that is not JSON (parsing without exceptions yields
// a discarded value) and for JSON that is not an object, such as an array or a number.
std::optional<nlohmann::json> decode_json_object(std::string_view part) {
  auto raw = base64url_decode(part);
  if (!raw) return std::nullopt;
  auto parsed = nlohmann::json::parse(*raw, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::string JwtCodec::sign(const nlohmann::json& claims) const {
  // Static because the header never changes, so it is encoded once per process and reused by every
  // sign call.
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = header + "." + base64url_encode(claims.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(secret_, signing_input));
}

Result<nlohmann::json> JwtCodec::verify(std::string_view token, std::int64_t now) const {
  auto first = token.find('.');
  // A missing first dot passes npos through, so one check covers a missing first or second dot,
  // and the third find rejects extra parts. Example: "a.b" leaves second at npos, and "a.b.c.d"
  // finds a third dot.
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return bad_jwt("token is malformed");
  }
  auto header = decode_json_object(token.substr(0, first));
  if (!header) return bad_jwt("token is malformed");
  // Only the one algorithm we sign with is accepted; "none" and any other
  // choice by the token itself would let a forger pick how it is checked.
  auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256") {
    return bad_jwt("signing method is not HS256");
  }
  auto signature = base64url_decode(token.substr(second + 1));
  // The MAC covers the text exactly as received, not a re-serialisation, so any changed byte in
  // the header or payload fails the comparison.
  std::string expected = hmac_sha256(secret_, token.substr(0, second));
  if (!signature || !constant_time_equal(*signature, expected)) {
    return bad_jwt("signature is invalid");
  }
  auto claims = decode_json_object(token.substr(first + 1, second - first - 1));
  if (!claims) return bad_jwt("token is malformed");
  auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return bad_jwt("token has no expiry");
  // An exp equal to now counts as expired: exp 1000 with now 1000 is rejected. Comparing as double
  // also accepts fractional exp values.
  if (exp->get<double>() <= static_cast<double>(now)) return bad_jwt("token is expired");
  return *claims;
}

std::string make_anon_key(const JwtCodec& codec) {
  return codec.sign({{"iss", "quorvel-dev-backend"},
                     {"role", "anon"},
                     {"iat", 1735689600},    // 2025-01-01
                     {"exp", 2051222400}});  // 2035-01-01
}

}  // namespace quorvel::devbackend
