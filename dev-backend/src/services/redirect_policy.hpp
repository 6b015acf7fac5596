#pragma once

#include <string>
#include <vector>

namespace quorvel::devbackend {

// Where provider sign-in may send the browser with a code. An entry is an
// http(s) URL whose query is ignored; it matches a target with the same
// scheme, host, port and path (any query), or, ending in "*", any target
// whose text before the query begins with the rest. Targets that match
// nothing go to the fallback, so a code never reaches a page we don't know.
class RedirectPolicy {
 public:
  RedirectPolicy(std::vector<std::string> allowed, std::string fallback)
      : allowed_(std::move(allowed)), fallback_(std::move(fallback)) {}

  bool allows(const std::string& target) const;
  std::string resolve(const std::string& target) const { return allows(target) ? target : fallback_; }
  const std::string& fallback() const { return fallback_; }

 private:
  std::vector<std::string> allowed_;
  std::string fallback_;
};

}  // namespace quorvel::devbackend
