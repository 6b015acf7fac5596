#pragma once

// The deep-link receiver's pure half: turning the links the system hands
// over into the list the page receives, and remembering the latest list.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The event that carries each list of links to the page.
inline constexpr const char* kDeepLinkEvent = "deep-link-urls";

// Parses each link in order, writes it in its normalised form and leaves
// out those that do not parse.
std::vector<std::string> normalise_deep_links(const std::vector<std::string>& links);

// The most recent list of links. Written on the main thread when links
// arrive, read from the task pool by `get_current`; this is the host's one
// lock.
class LatestDeepLinks {
 public:
  void replace(std::vector<std::string> links);
  std::optional<std::vector<std::string>> current() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> links_;
};

}  // namespace quorvel
