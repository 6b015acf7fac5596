#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/api_error.hpp"

namespace quorvel::devbackend {

// Addresses are compared and stored in lower case, without surrounding
// white space.
std::string normalize_email(std::string_view email);
bool is_valid_email(std::string_view normalized_email);

// Length rules of a new password, counted in characters: at least 6
// (422 weak_password, with reasons ["length"]), at most 72 (400).
std::optional<ApiError> check_new_password(std::string_view password);

// A PKCE challenge as sent: 43 to 128 characters of [A-Za-z0-9._~-], with
// method "s256" or "plain" in any case. Returns the method in lower case.
struct PkceChallenge {
  std::string challenge;
  std::string method;  // "s256" or "plain"
};
// Both absent: none (the request has no PKCE); one without the other, or
// either malformed: 400 validation_failed.
std::optional<ApiError> validate_pkce(const std::optional<std::string>& challenge,
                                      const std::optional<std::string>& method,
                                      std::optional<PkceChallenge>& out);
bool pkce_matches(std::string_view verifier, const PkceChallenge& challenge);

std::size_t utf8_length(std::string_view text);

}  // namespace quorvel::devbackend
