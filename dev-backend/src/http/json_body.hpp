#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::devbackend {

// A request body that must be one JSON object. Anything else (empty, not
// JSON, invalid UTF-8, another JSON type) is 400 `bad_json`.
Result<nlohmann::json> parse_json_object(std::string_view body);

// Reads an optional string member. A member of another type counts as a
// malformed body, as the typed decoding of the hosted service does.
Result<std::optional<std::string>> string_member(const nlohmann::json& object, const char* name);

}  // namespace quorvel::devbackend
