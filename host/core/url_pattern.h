#pragma once

// Which URLs the page may have the system open.

#include "core/bridge_protocol.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Matches `text` as a whole against `pattern`, where "*" stands for any run
// of characters ("/" included) and every other character stands for itself.
bool matches_pattern(std::string_view pattern, std::string_view text);

// An allowed target: a URL pattern, optionally tied to the one program the
// URL may be opened with.
struct OpenScope {
  std::string url_pattern;
  std::optional<std::string> program;
};

// The URL opener's default scope: web, mail and phone addresses, none of
// them tied to a program.
const std::vector<OpenScope>& default_open_scopes();

// Decides an `open_url` request: nothing when the URL may be opened (with
// `program` if one was asked for), otherwise the refusal for the page:
// "Not allowed to open url URL" (+ " with PROGRAM").
std::optional<BridgeError> check_open_url(const std::vector<OpenScope>& scopes,
                                          std::string_view url,
                                          const std::optional<std::string>& program);

// What `open_url` asked for, read from its arguments.
struct OpenUrlArgs {
  std::string url;
  std::optional<std::string> program;  // from `with`
};
std::variant<OpenUrlArgs, BridgeError> read_open_url_args(const nlohmann::json& args);

}  // namespace quorvel
