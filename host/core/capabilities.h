#pragma once

// Which service commands a window's page may call. The host's own command
// (`greet`) is not subject to these checks.

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A named group of service commands that a capability can grant.
struct PermissionSet {
  std::string name;
  std::vector<std::string> commands;
};

// Grants permission sets to the windows whose labels it lists.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

struct CapabilityConfig {
  std::vector<PermissionSet> permission_sets;  // every set the services offer
  std::vector<std::string> service_commands;   // every command the services know
  std::vector<Capability> capabilities;
};

// This host's configuration: the window `main` gets the shell's default set
// (event listening), the URL opener's default set (`open_url`) and the
// deep-link receiver's default set (`get_current`). The services also know
// commands outside those sets (opening a local path, registering schemes at
// run time); a page asking for them is refused.
const CapabilityConfig& host_capabilities();

// True when `command` is a command of one of the services (as opposed to the
// application's own commands).
bool is_service_command(const CapabilityConfig& config, std::string_view command);

// True when some capability for `window_label` grants `command`.
bool is_allowed(const CapabilityConfig& config, std::string_view window_label,
                std::string_view command);

// Capabilities apply to the app's own pages only: true when `page_uri` is on
// `app_origin` ("quorvel-app://app" matches "quorvel-app://app/x" but not
// "quorvel-app://app.example/").
bool is_local_page(std::string_view page_uri, std::string_view app_origin);

}  // namespace quorvel
