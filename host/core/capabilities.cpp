/*
 * Holds the host's fixed capability configuration and answers two questions about it. The first is
 * whether a command belongs to the services. The second is whether a window label is granted that
 * command through some capability. is_local_page decides whether a page's address is on the app
 * origin.
 */
#include "core/capabilities.h"

#include <algorithm>

namespace quorvel {

namespace {

// An exact, case-sensitive comparison, so "W" does not match "w" and "w*" is not a wildcard.
template <typename List>
bool contains(const List& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

const CapabilityConfig& host_capabilities() {
  // The configuration is a function-local static, built once on first use. Every caller gets a
  // reference to the same object.
  static const CapabilityConfig config{
      .permission_sets =
          {
              {"shell:default", {"listen", "unlisten"}},
              {"url-opener:default", {"open_url"}},
              {"url-opener:allow-open-path", {"open_path"}},
              {"link-receiver:default", {"get_current"}},
              {"link-receiver:allow-register", {"register", "unregister", "is_registered"}},
          },
      .service_commands = {"listen", "unlisten", "open_url", "open_path", "get_current",
                           "register", "unregister", "is_registered"},
      .capabilities =
          {
              {"main-capability",
               {"main"},
               {"shell:default", "url-opener:default", "link-receiver:default"}},
          },
  };
  return config;
}

bool is_service_command(const CapabilityConfig& config, std::string_view command) {
  return contains(config.service_commands, command);
}

bool is_allowed(const CapabilityConfig& config, std::string_view window_label,
                std::string_view command) {
  // A capability counts only if its window list contains the label exactly. Each permission it
  // names is then looked up by set name, and a name with no matching set grants nothing.
  for (const auto& capability : config.capabilities) {
    if (!contains(capability.windows, window_label)) continue;
    for (const auto& granted : capability.permissions) {
      for (const auto& set : config.permission_sets) {
        if (set.name == granted && contains(set.commands, command)) return true;
      }
    }
  }
  return false;
}

bool is_local_page(std::string_view page_uri, std::string_view app_origin) {
  if (!page_uri.starts_with(app_origin)) return false;
  const std::string_view rest = page_uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace quorvel
