#pragma once

// Hands the page the `quorvel:` links by which the system opens the app.
// A second process started with a link forwards it over D-Bus to the
// running one, whose GtkApplication emits "open".

#include "core/deep_links.h"
#include "platform/bridge_transport.h"

namespace quorvel {

class DeepLinkReceiver : public HostService {
 public:
  DeepLinkReceiver(App& app, BridgeTransport& bridge);
  void on_startup(App& app) override;

  // Main thread: the system handed over `links`, in its order.
  void receive(const std::vector<std::string>& links);

 private:
  BridgeTransport& bridge_;
  LatestDeepLinks latest_;
};

}  // namespace quorvel
