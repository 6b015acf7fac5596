/*
 * Parses, stores and matches fault rules. ruleFromJson turns a request body into a FaultRule or an
 * error text. FaultRules keeps added rules in insertion order under one mutex, lets take hand out
 * and count the first live match, and lists them through ruleToJson. A used-up rule stays in the
 * list, so its fired count remains visible until clear.
 */
#include "faults/fault_rules.hpp"

#include <cctype>

namespace quorvel::devbackend::faults {

std::variant<FaultRule, std::string> ruleFromJson(const nlohmann::json& body) {
  if (!body.is_object()) return std::string("a fault rule is a JSON object");
  FaultRule rule;
  // Every member must be known and correctly typed. The first wrong one ends parsing with an error
  // naming it, so a typo is never ignored.
  for (const auto& [key, value] : body.items()) {
    if (key == "method" && value.is_string()) {
      rule.method = value.get<std::string>();
      // Upper-cased so "get" in a rule matches the request method "GET".
      for (auto& c : rule.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (key == "path" && value.is_string()) {
      rule.path = value.get<std::string>();
    } else if (key == "status" && value.is_number_integer()) {
      rule.status = value.get<int>();
      if (*rule.status < 100 || *rule.status > 599) return std::string("status must be between 100 and 599");
    } else if (key == "retry_after" && (value.is_string() || value.is_number_integer())) {
      // An integer is stored as its decimal text, so 2 and "2" give the same Retry-After header.
      rule.retryAfter = value.is_string() ? value.get<std::string>() : std::to_string(value.get<long long>());
    } else if (key == "body" && value.is_string()) {
      rule.body = value.get<std::string>();
    } else if (key == "body" && (value.is_object() || value.is_array())) {
      rule.body = value.dump();
    } else if (key == "delay_ms" && value.is_number_integer()) {
      rule.delayMs = value.get<int>();
      if (rule.delayMs < 0 || rule.delayMs > 600000) return std::string("delay_ms must be between 0 and 600000");
    } else if (key == "drop" && value.is_boolean()) {
      rule.drop = value.get<bool>();
    } else if (key == "times" && value.is_number_integer()) {
      rule.times = value.get<int>();
      if (rule.times < 1) return std::string("times must be at least 1");
    } else {
      return "unknown or mistyped member \"" + key + "\"";
    }
  }
  // These checks run after the loop, so they see every member regardless of its order in the
  // object.
  if (rule.path.empty() || rule.path.front() != '/') return std::string("path must start with \"/\"");
  // A rule must do something. A rule with only delay_ms is valid, and applyFaults lets that
  // request go on after the wait.
  if (!rule.status && !rule.drop && rule.delayMs == 0)
    return std::string("a rule needs a status, a delay_ms or drop");
  // status and drop exclude each other; a delay may go with either.
  if (rule.status && rule.drop) return std::string("a rule either answers with a status or drops the connection");
  return rule;
}

nlohmann::json ruleToJson(const FaultRule& rule) {
  nlohmann::json out{{"id", rule.id},       {"method", rule.method}, {"path", rule.path},
                     {"delay_ms", rule.delayMs}, {"drop", rule.drop}, {"times", rule.times},
                     {"fired", rule.fired}};
  // Absent optionals are written as JSON null, so every listed rule has the same members.
  out["status"] = rule.status ? nlohmann::json(*rule.status) : nlohmann::json(nullptr);
  out["retry_after"] = rule.retryAfter ? nlohmann::json(*rule.retryAfter) : nlohmann::json(nullptr);
  return out;
}

int FaultRules::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // Ids count up from 1 and are not reset by clear, so an id is never handed out twice.
  rule.id = nextId_++;
  // Whatever fired count the caller passed is ignored, so a new rule always starts live.
  rule.fired = 0;
  rules_.push_back(std::move(rule));
  return rules_.back().id;
}

std::optional<FaultRule> FaultRules::take(std::string_view method, std::string_view path) {
  std::lock_guard lock(mutex_);
  for (auto& rule : rules_) {
    // Used-up rules are skipped, not removed. Example: with times 2, the first two matches fire
    // and the third passes over this rule.
    if (rule.fired >= rule.times) continue;
    bool methodMatches = rule.method.empty() ? method != "OPTIONS" : rule.method == method;
    // A plain text prefix match: "/rest/v1/" matches "/rest/v1/tasks", and "/x" also matches
    // "/xy".
    if (!methodMatches || path.substr(0, rule.path.size()) != rule.path) continue;
    ++rule.fired;
    // Returns a copy taken after the increment, so its fired already counts this firing.
    return rule;
  }
  return std::nullopt;
}

void FaultRules::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

nlohmann::json FaultRules::list() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& rule : rules_) out.push_back(ruleToJson(rule));
  return out;
}

}  // namespace quorvel::devbackend::faults
