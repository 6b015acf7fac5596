#pragma once

// `open_url`: hands allowed URLs to the system's default handler.

#include <optional>
#include <string>
#include <vector>

#include "platform/bridge_transport.h"

namespace quorvel {

// Starts `argv` (looked up in PATH) detached from the host: its own
// session, standard streams on /dev/null, reaped when it ends without
// anyone waiting for it. Returns the system's error text when it could not
// start. Safe to call from any thread.
std::optional<std::string> spawn_detached(const std::vector<std::string>& argv);

class UrlOpener : public HostService {
 public:
  explicit UrlOpener(BridgeTransport& bridge);
};

}  // namespace quorvel
