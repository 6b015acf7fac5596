#pragma once
// Rules that make matching requests fail on purpose, so tests can exercise a
// client's retries and offline paths against the real server. Only reachable
// when the dev endpoints are switched on.
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::devbackend::faults {

struct FaultRule {
  int id = 0;
  std::string method;  // empty: any method but OPTIONS
  std::string path;    // the request path must start with this
  std::optional<int> status;
  std::optional<std::string> retryAfter;
  std::string body;    // answer body with `status`
  int delayMs = 0;     // wait before answering (or before the rest of the rule)
  bool drop = false;   // close the connection without an answer
  int times = 1;       // how many requests the rule applies to
  int fired = 0;
};

// Reads a rule from a request body; gives an error text for a bad one.
std::variant<FaultRule, std::string> ruleFromJson(const nlohmann::json& body);
nlohmann::json ruleToJson(const FaultRule& rule);

// Thread-safe: requests are served on many threads.
class FaultRules {
 public:
  int add(FaultRule rule);
  // The first live rule matching the request, counted as fired once.
  std::optional<FaultRule> take(std::string_view method, std::string_view path);
  void clear();
  nlohmann::json list() const;

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  int nextId_ = 1;
};

}  // namespace quorvel::devbackend::faults
