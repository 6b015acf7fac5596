/*
 * Sends each parsed request either to the app's own handler or through the capability check to a
 * ServiceCall that the caller runs. Only `greet` gets a result; every other app command gets an
 * error.
 */
#include "core/command_dispatch.h"

#include "core/greet.h"

namespace quorvel {

BridgeAnswer handle_app_command(const BridgeRequest& request) {
  if (request.command == "greet") {
    auto greeting = greet(request.args);
    if (auto* error = std::get_if<BridgeError>(&greeting)) return *error;
    return nlohmann::json(std::get<std::string>(greeting));
  }
  return BridgeError{"Command " + request.command + " not found"};
}

Dispatch dispatch(const CapabilityConfig& config, std::string_view window_label,
                  BridgeRequest request) {
  // Any name the services do not know, including unknown or misspelled ones, skips the ACL. Such a
  // name is answered "not found" from any window.
  if (!is_service_command(config, request.command)) return handle_app_command(request);
  if (!is_allowed(config, window_label, request.command)) {
    return BridgeAnswer{BridgeError{"Command " + request.command + " not allowed by ACL"}};
  }
  // The request is taken by value, so its command and arguments move into the call without a copy.
  return ServiceCall{std::move(request.command), std::move(request.args)};
}

}  // namespace quorvel
