/*
 * Normalises each incoming deep link with normalise_url, keeping their order and dropping any that
 * fail. The latest list is held behind a mutex so replace and current may run on different
 * threads.
 */
#include "core/deep_links.h"

#include "core/url_normalise.h"

namespace quorvel {

std::vector<std::string> normalise_deep_links(const std::vector<std::string>& links) {
  std::vector<std::string> out;
  out.reserve(links.size());
  for (const auto& link : links) {
    if (auto url = normalise_url(link)) out.push_back(std::move(*url));
  }
  return out;
}

void LatestDeepLinks::replace(std::vector<std::string> links) {
  std::lock_guard lock(mutex_);
  links_ = std::move(links);
}

std::optional<std::vector<std::string>> LatestDeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return links_;
}

}  // namespace quorvel
