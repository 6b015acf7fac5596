#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::devbackend {

// HS256 JSON Web Tokens with one shared secret: the access tokens handed to
// users and the project's API keys.
class JwtCodec {
 public:
  explicit JwtCodec(std::string secret) : secret_(std::move(secret)) {}

  std::string sign(const nlohmann::json& claims) const;

  // The claims of a token signed with this secret under HS256 whose `exp`
  // lies after `now`. Anything else (other algorithm including "none",
  // other secret, altered header or payload, expired, missing `exp`,
  // malformed) is a 403 `bad_jwt`.
  Result<nlohmann::json> verify(std::string_view token, std::int64_t now) const;

 private:
  std::string secret_;
};

// The project's public API key: a token with role "anon". Its claims are
// fixed, so one secret always gives the same key; the UI build embeds it.
std::string make_anon_key(const JwtCodec& codec);

}  // namespace quorvel::devbackend
