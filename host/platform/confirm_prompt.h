#pragma once

// The page's window.confirm(): a modal dialog over the window; the page
// stays blocked until the user answers.

#include "platform/host_service.h"

namespace quorvel {

class ConfirmPrompt : public HostService {
 public:
  std::optional<std::string> on_window_created(App& app, MainWindow& window) override;
};

}  // namespace quorvel
