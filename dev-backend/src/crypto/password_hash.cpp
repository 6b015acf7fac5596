/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 through OpenSSL and checks them against the stored
 * text. hash_password draws a 16-byte salt and joins scheme, count, salt and key with '$'.
 * verify_password reads those fields back in the same order, derives again with the stored salt
 * and count, and compares in constant time.
 */
#include "crypto/password_hash.hpp"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>

#include "crypto/encoding.hpp"

namespace quorvel::devbackend {

namespace {
constexpr std::string_view kScheme = "pbkdf2_sha256";
constexpr int kKeyBytes = 32;

std::string derive(std::string_view password, std::string_view salt, int iterations) {
  // OpenSSL writes the 32-byte key into this buffer in place.
  std::string key(kKeyBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return key;
}
}  // namespace

std::string hash_password(std::string_view password, int iterations) {
  std::string salt = random_bytes(16);
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + base64url_encode(salt) +
         "$" + base64url_encode(derive(password, salt, iterations));
}

bool verify_password(std::string_view password, std::string_view stored) {
  // Each call cuts the next '$'-separated field off the front of stored; when no '$' remains it
  // returns the rest and leaves stored empty.
  auto next = [&stored]() {
    auto pos = stored.find('$');
    std::string_view part = stored.substr(0, pos);
    stored = pos == std::string_view::npos ? std::string_view{} : stored.substr(pos + 1);
    return part;
  };
  if (next() != kScheme) return false;
  std::string_view count = next();
  int iterations = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), iterations);
  // from_chars must consume the whole field and give at least 1, so "0", "x" and "12a" are all
  // refused.
  if (ec != std::errc() || end != count.data() + count.size() || iterations < 1) return false;
  auto salt = base64url_decode(next());
  // The hash is everything after the third '$'; a stray '$' inside it makes the strict decode
  // fail.
  auto hash = base64url_decode(stored);
  // The length check refuses a truncated hash before any costly derivation runs.
  if (!salt || !hash || hash->size() != kKeyBytes) return false;
  return constant_time_equal(derive(password, *salt, iterations), *hash);
}

}  // namespace quorvel::devbackend
