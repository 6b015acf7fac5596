#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::devbackend {

// base64url without padding (RFC 4648 section 5), as JWTs and PKCE use it.
std::string base64url_encode(std::string_view bytes);
// Strict: rejects padding, whitespace and characters outside the alphabet.
std::optional<std::string> base64url_decode(std::string_view text);

std::string sha256(std::string_view bytes);                           // raw digest
std::string hmac_sha256(std::string_view key, std::string_view data);  // raw digest
std::string to_hex(std::string_view bytes);

// Compares in time independent of where the inputs differ.
bool constant_time_equal(std::string_view a, std::string_view b);

// Bytes from the system's secure random source; throws when it fails.
std::string random_bytes(std::size_t count);
// An opaque token of `bytes` random bytes, base64url encoded.
std::string random_token(std::size_t bytes = 32);
// A random version 4 UUID in canonical lower-case form.
std::string random_uuid();

}  // namespace quorvel::devbackend
