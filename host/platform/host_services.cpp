#include "platform/host_services.h"

#include "platform/app.h"
#include "platform/bridge_transport.h"
#include "platform/confirm_prompt.h"
#include "platform/deep_link_receiver.h"
#include "platform/url_opener.h"

namespace quorvel {

void register_host_services(App& app) {
  // The services add their commands to the bridge, which starts after them.
  auto bridge = std::make_unique<BridgeTransport>();
  app.add_service(std::make_unique<UrlOpener>(*bridge));
  app.add_service(std::make_unique<DeepLinkReceiver>(app, *bridge));
  app.add_service(std::move(bridge));
  app.add_service(std::make_unique<ConfirmPrompt>());
}

}  // namespace quorvel
