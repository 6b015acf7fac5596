/*
 * Turns request bodies into Result values. parse_json_object accepts only a JSON object and maps
 * parser exceptions to bad_json, carrying the parser's message. string_member treats an absent
 * member and a null one alike.
 */
#include "http/json_body.hpp"

namespace quorvel::devbackend {

Result<nlohmann::json> parse_json_object(std::string_view body) {
  try {
    // Uses the throwing parse so that e.what() can supply the reason in the error.
    auto parsed = nlohmann::json::parse(body);
    if (!parsed.is_object()) return errors::bad_json("expected a JSON object");
    return parsed;
  } catch (const nlohmann::json::exception& e) {
    return errors::bad_json(e.what());
  }
}

Result<std::optional<std::string>> string_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  // Absent and null both yield an empty optional, while a present value of another type is an
  // error.
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) {
    return errors::bad_json(std::string("member '") + name + "' must be a string");
  }
  return std::optional<std::string>{it->get<std::string>()};
}

}  // namespace quorvel::devbackend
