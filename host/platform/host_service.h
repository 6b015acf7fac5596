#pragma once

#include <optional>
#include <string>

#include "platform/main_window.h"

namespace quorvel {

class App;

// Something the host offers the page (URL opener, deep links, bridge
// commands, automation). Services are registered before the app runs and
// called back, in registration order, at each step of start-up.
class HostService {
 public:
  virtual ~HostService() = default;

  // The web view is about to be built: adjust how.
  virtual void configure_view(ViewOptions&) {}

  // The application has started (GTK is up, no window yet); the web
  // context exists. Connect application signals such as "open" here.
  virtual void on_startup(App&) {}

  // The window exists, its page is not loaded yet: register script message
  // handlers and user scripts here. An error ends start-up.
  virtual std::optional<std::string> on_window_created(App&, MainWindow&) { return std::nullopt; }
};

}  // namespace quorvel
