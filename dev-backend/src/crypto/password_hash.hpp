#pragma once

#include <string>
#include <string_view>

namespace quorvel::devbackend {

// Salted PBKDF2-HMAC-SHA256. The stored text carries its own iteration
// count, so raising the count later still verifies older hashes.
// Format: pbkdf2_sha256$<iterations>$<salt b64url>$<hash b64url>
std::string hash_password(std::string_view password, int iterations);
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace quorvel::devbackend
