#pragma once

// The page's event listeners for one page load, and the arguments of the
// `listen` and `unlisten` requests that manage them.

#include "core/bridge_protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

struct EventListener {
  std::string event;
  std::uint32_t id;       // what `listen` answered; named by `unlisten`
  std::uint32_t handler;  // the page-side callback to call
};

class EventListeners {
 public:
  // Registers `handler` for `event`; returns the listener's identifier.
  std::uint32_t add(std::string event, std::uint32_t handler);
  // Forgets a listener; forgetting one that is not there is not an error.
  void remove(std::string_view event, std::uint32_t id);
  std::vector<EventListener> of(std::string_view event) const;
  // A new page load starts without listeners.
  void clear();

 private:
  std::vector<EventListener> listeners_;
  std::uint32_t next_id_ = 1;
};

struct ListenArgs {
  std::string event;
  std::uint32_t handler;
};
struct UnlistenArgs {
  std::string event;
  std::uint32_t id;
};

std::variant<ListenArgs, BridgeError> read_listen_args(const nlohmann::json& args);
std::variant<UnlistenArgs, BridgeError> read_unlisten_args(const nlohmann::json& args);

}  // namespace quorvel
