/*
 * Answers the greet command with a greeting that embeds the text argument name, or passes on
 * read_text's error.
 */
#include "core/greet.h"

namespace quorvel {

std::variant<std::string, BridgeError> greet(const nlohmann::json& args) {
  auto name = read_text(args, "greet", "name");
  if (auto* error = std::get_if<BridgeError>(&name)) return *error;
  return "Hello, " + std::get<std::string>(name) +
         "! This greeting comes from the Quorvel native host.";
}

}  // namespace quorvel
