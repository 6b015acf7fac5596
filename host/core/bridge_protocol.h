#pragma once

// The page <-> host message formats. Pure: the transport in
// host/platform/bridge_transport.* moves these texts through WebKit.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel {

// An error answer. Every error the page sees is a text.
struct BridgeError {
  std::string text;
  bool operator==(const BridgeError&) const = default;
};

// One page request: a command name and its arguments (always an object).
struct BridgeRequest {
  std::string command;
  nlohmann::json args;
};

// Parses the text of one page request, `{"cmd": NAME, "args": {...}}`.
// Anything else (not JSON, nesting deeper than any real request, no
// command, arguments that are not an object) is an error answer for the page.
std::variant<BridgeRequest, BridgeError> parse_request(std::string_view text);

// The answer to one request: a JSON result or an error text.
using BridgeAnswer = std::variant<nlohmann::json, BridgeError>;

// JSON text that is also safe to splice into a script: ASCII only (so line
// and paragraph separators cannot end a string literal) and never throws on
// texts that are not valid UTF-8.
std::string to_script_json(const nlohmann::json& value);

// The script that calls the page-side callback `callback_id` with `value`.
// A callback the page no longer knows (the page was reloaded, or a single
// answer callback already ran) is ignored by the page side.
std::string callback_script(std::uint32_t callback_id, const nlohmann::json& value);

// What an event listener's callback receives.
nlohmann::json event_message(std::string_view event, std::uint32_t listener_id,
                             const nlohmann::json& payload);

// "Invalid argument `KEY` for command `COMMAND`: REASON" — one wording for
// every refused argument so that a page can tell which one was wrong.
BridgeError invalid_argument(std::string_view command, std::string_view key,
                             std::string_view reason);

// Names the JSON type of a value the way argument errors mention it.
std::string json_kind(const nlohmann::json& value);

// Reads args[key] as an unsigned 32-bit integer (callback and listener ids).
std::variant<std::uint32_t, BridgeError> read_u32(const nlohmann::json& args,
                                                  std::string_view command,
                                                  std::string_view key);

// Reads args[key] as a text.
std::variant<std::string, BridgeError> read_text(const nlohmann::json& args,
                                                 std::string_view command,
                                                 std::string_view key);

}  // namespace quorvel
