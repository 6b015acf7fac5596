#pragma once

// Routes one page request: the host's own command is answered at once,
// service commands pass the capability check and are handed back to the
// caller to run on the task pool.

#include "core/bridge_protocol.h"
#include "core/capabilities.h"

namespace quorvel {

// A service command that passed the capability check and still has to run.
struct ServiceCall {
  std::string command;
  nlohmann::json args;
};

using Dispatch = std::variant<BridgeAnswer, ServiceCall>;

Dispatch dispatch(const CapabilityConfig& config, std::string_view window_label,
                  BridgeRequest request);

// The application's own command handler: answers `greet`, declines the rest.
// Declined requests get "Command NAME not found".
BridgeAnswer handle_app_command(const BridgeRequest& request);

}  // namespace quorvel
