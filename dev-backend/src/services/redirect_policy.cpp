#include "services/redirect_policy.hpp"

#include "http/url.hpp"

namespace quorvel::devbackend {

bool RedirectPolicy::allows(const std::string& target) const {
  auto parsed = parse_http_url(target);
  if (!parsed) return false;
  const std::string base = parsed->scheme + "://" + parsed->authority + parsed->path;
  for (const auto& entry : allowed_) {
    if (!entry.empty() && entry.back() == '*') {
      auto prefix = parse_http_url(entry.substr(0, entry.size() - 1));
      if (!prefix) continue;
      // The path is at least "/", so "http://host:1*" can't match port 12.
      std::string text = prefix->scheme + "://" + prefix->authority + prefix->path;
      if (base.compare(0, text.size(), text) == 0) return true;
      continue;
    }
    auto allowed = parse_http_url(entry);
    if (allowed && allowed->scheme == parsed->scheme && allowed->authority == parsed->authority &&
        allowed->path == parsed->path) {
      return true;
    }
  }
  return false;
}

}  // namespace quorvel::devbackend
