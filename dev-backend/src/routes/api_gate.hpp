#pragma once

#include <string_view>

#include "http/server.hpp"
#include "services/request_guard.hpp"

namespace quorvel::devbackend {

// Whether the gateway asks this path for an apikey: every API path, but
// not the pages a browser opens (provider sign-in, the confirmation link,
// the callback page, the dev outbox) nor the health check.
bool path_requires_api_key(std::string_view path);

Gate make_api_gate(const RequestGuard& guard);

}  // namespace quorvel::devbackend
