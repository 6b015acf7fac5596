/*
 * Turns request text from the page into a checked command and arguments, and builds the scripts
 * and error texts that go back to the page. parse_request screens the raw text for nesting depth
 * before it parses, then checks the message's shape. Command handlers then read their arguments
 * through read_u32 and read_text. Those helpers report every refusal through invalid_argument, so
 * all argument errors share one wording.
 */
#include "core/bridge_protocol.h"

namespace quorvel {

namespace {

// Real requests nest a few levels at most. Refusing deep nesting before
// parsing keeps a hostile page from making any recursive walk of the value
// (printing, copying) exhaust the stack.
constexpr int kMaxDepth = 64;

// A single pass counts open brackets and braces, skipping anything inside a string literal. A
// backslash inside a string marks the next character as escaped, so an escaped quote does not end
// the string. The text does not need to be valid JSON for this check.
bool nesting_within_limit(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Depth 64 is still accepted. The 65th open bracket that is not closed in between refuses
      // the text, at the point where it appears.
      if (++depth > kMaxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

BridgeError malformed(std::string_view why) {
  return {"Malformed bridge request: " + std::string(why)};
}

}  // namespace

std::variant<BridgeRequest, BridgeError> parse_request(std::string_view text) {
  if (!nesting_within_limit(text)) return malformed("nested too deeply");
  nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return malformed("not JSON");
  if (!message.is_object()) return malformed("expected an object, got " + json_kind(message));
  const auto cmd = message.find("cmd");
  // The command must be a non-empty string, so `{}`, `{"cmd":""}` and `{"cmd":7}` all get the same
  // answer.
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return malformed("no command name");
  }
  // The arguments default to an empty object, so handlers can look keys up and name a missing one
  // instead of meeting null.
  BridgeRequest request{cmd->get<std::string>(), nlohmann::json::object()};
  if (const auto args = message.find("args"); args != message.end()) {
    if (!args->is_object()) {
      return malformed("the arguments of `" + request.command + "` must be an object, got " +
                       json_kind(*args));
    }
    // Moving out of `message` is fine because it is a local that is not used afterwards.
    request.args = std::move(*args);
  }
  return request;
}

std::string to_script_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

std::string callback_script(std::uint32_t callback_id, const nlohmann::json& value) {
  // The `&&` guard makes the script do nothing when the page has no bridge object, for example
  // while it is still loading.
  return "window.__quorvelBridge&&window.__quorvelBridge.runCallback(" +
         std::to_string(callback_id) + "," + to_script_json(value) + ");";
}

nlohmann::json event_message(std::string_view event, std::uint32_t listener_id,
                             const nlohmann::json& payload) {
  return {{"event", event}, {"id", listener_id}, {"payload", payload}};
}

BridgeError invalid_argument(std::string_view command, std::string_view key,
                             std::string_view reason) {
  std::string text = "Invalid argument `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return {text};
}

std::string json_kind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

std::variant<std::uint32_t, BridgeError> read_u32(const nlohmann::json& args,
                                                  std::string_view command,
                                                  std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end()) return invalid_argument(command, key, "the required key is missing");
  // Non-negative integers parsed from text are stored as unsigned. For example, 4294967295 passes
  // and 4294967296 is refused here.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
  }
  // is_number_integer is also true for unsigned values, so the extra test keeps this branch to
  // signed integers, such as those built from an int in C++. Negative values such as -1 fall
  // through.
  if (it->is_number_integer() && !it->is_number_unsigned() && it->get<std::int64_t>() >= 0 &&
      it->get<std::int64_t>() <= INT64_C(0xFFFFFFFF)) {
    return static_cast<std::uint32_t>(it->get<std::int64_t>());
  }
  // JavaScript numbers arrive as doubles when they went through a float.
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // The round trip rejects fractions: 1.5 becomes 1, and 1.0 differs from 1.5. 7.0 becomes 7 and
    // back to 7.0, so it is accepted. NaN fails `d >= 0`.
    if (d >= 0 && d <= UINT32_MAX && d == static_cast<double>(static_cast<std::uint32_t>(d))) {
      return static_cast<std::uint32_t>(d);
    }
  }
  // A refused number is quoted as written, for example "-1" or "1.5". Anything else is named by
  // its kind.
  return invalid_argument(command, key,
                          "expected an unsigned 32-bit integer, got " +
                              (it->is_number() ? it->dump() : json_kind(*it)));
}

std::variant<std::string, BridgeError> read_text(const nlohmann::json& args,
                                                 std::string_view command,
                                                 std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end()) return invalid_argument(command, key, "the required key is missing");
  if (!it->is_string()) return invalid_argument(command, key, "expected a text, got " + json_kind(*it));
  return it->get<std::string>();
}

}  // namespace quorvel
