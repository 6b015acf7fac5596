#pragma once

#include "core/bridge_protocol.h"

namespace quorvel {

// The host's own command: a greeting built fresh on every call, or an
// error naming the argument `name`, the command and why it was refused.
std::variant<std::string, BridgeError> greet(const nlohmann::json& args);

}  // namespace quorvel
