#pragma once

// Moves bridge requests, answers, callbacks and events between the page and
// the host: requests arrive through a script message handler with reply,
// answers go back through that reply exactly once, callbacks and events are
// scripts evaluated in the page.

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/bridge_protocol.h"
#include "core/event_listeners.h"
#include "platform/host_service.h"

namespace quorvel {

class BridgeTransport : public HostService {
 public:
  // Runs on the task pool with the request's arguments; its answer is sent
  // from the main thread.
  using ServiceHandler = std::function<BridgeAnswer(const nlohmann::json& args)>;

  // Before start-up: makes a service command (one the capability set knows)
  // runnable. `listen` and `unlisten` are the bridge's own.
  void add_service_command(std::string command, ServiceHandler handler);

  // Main thread: sends `event` with `payload` to every page listener of it
  // that exists now. Nothing is kept for listeners that come later.
  void emit(const std::string& event, const nlohmann::json& payload);

  std::optional<std::string> on_window_created(App& app, MainWindow& window) override;

 private:
  struct Pending;
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             BridgeTransport* self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  void run_service(std::string command, nlohmann::json args, JSCContext* context, WebKitScriptMessageReply* reply);
  void finish(Pending& pending, BridgeAnswer answer);

  std::map<std::string, ServiceHandler, std::less<>> handlers_;
  EventListeners listeners_;     // main thread only
  unsigned page_load_ = 0;       // counts committed loads; listeners belong to one
  WebKitWebView* view_ = nullptr;
  std::string app_origin_;
  std::string window_label_;     // what the capabilities name the window by
};

}  // namespace quorvel
