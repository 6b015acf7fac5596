/*
 * Decides which request paths must carry a project apikey, and wraps that decision in a gate that
 * asks the guard to check the header only on those paths.
 */
#include "routes/api_gate.hpp"

#include <array>

namespace quorvel::devbackend {

namespace {
// Requires an exact match or a following '/', so "/rest/v1x" is not under "/rest/v1".
bool under(std::string_view path, std::string_view prefix) {
  return path.substr(0, prefix.size()) == prefix && (path.size() == prefix.size() || path[prefix.size()] == '/');
}
}  // namespace

bool path_requires_api_key(std::string_view path) {
  static constexpr std::array<std::string_view, 4> open_auth_paths = {
      "/auth/v1/health", "/auth/v1/authorize", "/auth/v1/authorize/consent", "/auth/v1/verify"};
  if (under(path, "/auth/v1")) {
    // Only exact matches are open. A deeper path such as "/auth/v1/verify/x" still needs a key.
    for (auto open : open_auth_paths) {
      if (path == open) return false;
    }
    return true;
  }
  return under(path, "/rest/v1") || under(path, "/functions/v1");
}

Gate make_api_gate(const RequestGuard& guard) {
  // The lambda holds guard by reference, so the guard must outlive the gate.
  return [&guard](const Request& req) -> std::optional<ApiError> {
    if (!path_requires_api_key(req.path)) return std::nullopt;
    return guard.check_api_key(req.get_header_value("apikey"));
  };
}

}  // namespace quorvel::devbackend
