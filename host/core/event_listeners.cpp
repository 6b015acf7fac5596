/*
 * Keeps one page load's listeners in a vector in registration order and reads the JSON arguments
 * of listen and unlisten. add takes identifiers from a counter that clear leaves untouched, and
 * remove and of scan the whole vector by event name. The readers check the event name first. For
 * listen they then check the optional target and the handler, returning the first failure as a
 * BridgeError.
 */
#include "core/event_listeners.h"

#include <algorithm>

namespace quorvel {

std::uint32_t EventListeners::add(std::string event, std::uint32_t handler) {
  // Identifiers keep counting across page loads so that an `unlisten` from a
  // page that is gone can never name a listener of the new one.
  const std::uint32_t id = next_id_++;
  listeners_.push_back({std::move(event), id, handler});
  return id;
}

void EventListeners::remove(std::string_view event, std::uint32_t id) {
  // Both the event and the identifier must match; when nothing does, the vector is unchanged.
  std::erase_if(listeners_, [&](const EventListener& l) { return l.event == event && l.id == id; });
}

std::vector<EventListener> EventListeners::of(std::string_view event) const {
  std::vector<EventListener> out;
  // copy_if keeps registration order, and the caller gets copies.
  std::copy_if(listeners_.begin(), listeners_.end(), std::back_inserter(out),
               [&](const EventListener& l) { return l.event == event; });
  return out;
}

void EventListeners::clear() { listeners_.clear(); }

namespace {

// Event names are plain identifiers; refusing anything else keeps names
// printable in errors and unambiguous.
bool valid_event_name(std::string_view name) {
  // Only ASCII letters, digits and four punctuation marks are allowed, so "a b" fails on the
  // space.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::variant<std::string, BridgeError> read_event_name(const nlohmann::json& args,
                                                       std::string_view command) {
  auto event = read_text(args, command, "event");
  // Only a name that read_text produced is checked; read_text's own error passes through
  // unchanged.
  if (auto* name = std::get_if<std::string>(&event); name && !valid_event_name(*name)) {
    return invalid_argument(command, "event",
                            "event names may only hold letters, digits, '-', '/', ':' and '_'");
  }
  return event;
}

}  // namespace

std::variant<ListenArgs, BridgeError> read_listen_args(const nlohmann::json& args) {
  auto event = read_event_name(args, "listen");
  if (auto* error = std::get_if<BridgeError>(&event)) return *error;
  // target may be absent. When present, its kind must be text, but target is not kept in
  // ListenArgs.
  if (const auto target = args.find("target"); target != args.end()) {
    const auto kind = target->is_object() ? target->find("kind") : target->end();
    if (!target->is_object() || kind == target->end() || !kind->is_string()) {
      return invalid_argument("listen", "target", "expected an object with a text `kind`");
    }
  }
  auto handler = read_u32(args, "listen", "handler");
  if (auto* error = std::get_if<BridgeError>(&handler)) return *error;
  return ListenArgs{std::get<std::string>(event), std::get<std::uint32_t>(handler)};
}

std::variant<UnlistenArgs, BridgeError> read_unlisten_args(const nlohmann::json& args) {
  auto event = read_event_name(args, "unlisten");
  if (auto* error = std::get_if<BridgeError>(&event)) return *error;
  auto id = read_u32(args, "unlisten", "eventId");
  if (auto* error = std::get_if<BridgeError>(&id)) return *error;
  return UnlistenArgs{std::get<std::string>(event), std::get<std::uint32_t>(id)};
}

}  // namespace quorvel
