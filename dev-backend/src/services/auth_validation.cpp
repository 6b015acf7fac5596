#include "services/auth_validation.hpp"

#include <algorithm>
#include <cctype>

#include "crypto/encoding.hpp"

namespace quorvel::devbackend {

namespace {
bool is_pkce_char(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '_' || c == '~' || c == '-';
}

bool is_pkce_text(std::string_view text) {
  return text.size() >= 43 && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](char c) {
           return is_pkce_char(static_cast<unsigned char>(c));
         });
}

bool is_local_char(unsigned char c) {
  static constexpr std::string_view extra = "!#$%&'*+/=?^_`{|}~.-";
  return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string normalize_email(std::string_view email) {
  auto begin = email.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = email.find_last_not_of(" \t\r\n");
  std::string out(email.substr(begin, end - begin + 1));
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_valid_email(std::string_view email) {
  if (email.size() > 254) return false;
  auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  std::string_view local = email.substr(0, at);
  std::string_view domain = email.substr(at + 1);
  if (!std::all_of(local.begin(), local.end(), [](char c) { return is_local_char(static_cast<unsigned char>(c)); }) ||
      local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) {
    return false;
  }
  // Host names only: labels of letters, digits and inner hyphens, with a
  // top-level label of two letters or more.
  std::size_t labels = 0;
  std::string_view last;
  while (true) {
    auto dot = domain.find('.');
    std::string_view label = domain.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label) {
      if (!std::isalnum(c) && c != '-') return false;
    }
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    domain = domain.substr(dot + 1);
  }
  return labels >= 2 && last.size() >= 2 &&
         std::all_of(last.begin(), last.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

std::size_t utf8_length(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::optional<ApiError> check_new_password(std::string_view password) {
  const auto length = utf8_length(password);
  if (length < 6) {
    ApiError e = errors::auth(422, "weak_password", "Password should be at least 6 characters.");
    e.extra = {{"weak_password", {{"reasons", {"length"}}}}};
    return e;
  }
  if (length > 72) return errors::validation("Password cannot be longer than 72 characters");
  return std::nullopt;
}

std::optional<ApiError> validate_pkce(const std::optional<std::string>& challenge,
                                      const std::optional<std::string>& method,
                                      std::optional<PkceChallenge>& out) {
  out.reset();
  const bool has_challenge = challenge && !challenge->empty();
  const bool has_method = method && !method->empty();
  if (!has_challenge && !has_method) return std::nullopt;
  if (!has_challenge || !has_method) {
    return errors::validation("PKCE flow requires code_challenge and code_challenge_method");
  }
  std::string m = *method;
  std::transform(m.begin(), m.end(), m.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (m != "s256" && m != "plain") {
    return errors::validation("Code challenge method must be one of s256, plain");
  }
  if (!is_pkce_text(*challenge)) {
    return errors::validation("Code challenge has to be between 43 and 128 characters of [A-Za-z0-9._~-]");
  }
  out = PkceChallenge{*challenge, m};
  return std::nullopt;
}

bool pkce_matches(std::string_view verifier, const PkceChallenge& c) {
  if (c.method == "s256") return constant_time_equal(base64url_encode(sha256(verifier)), c.challenge);
  return constant_time_equal(verifier, c.challenge);
}

}  // namespace quorvel::devbackend
