#pragma once
// An error of the table interface, shaped like the hosted service's: every
// failure is answered with the same four members, so clients can treat the
// dev backend and the real service alike.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvel::devbackend::rest {

struct RestError {
  int status = 400;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;

  nlohmann::ordered_json body() const {
    nlohmann::ordered_json out;
    out["code"] = code;
    out["details"] = details ? nlohmann::ordered_json(*details) : nlohmann::ordered_json(nullptr);
    out["hint"] = hint ? nlohmann::ordered_json(*hint) : nlohmann::ordered_json(nullptr);
    out["message"] = message;
    return out;
  }
};

// The errors that more than one module raises, with the service's own wording.
inline RestError unknownColumn(const std::string& table, const std::string& column) {
  return {400, "42703", "column " + table + "." + column + " does not exist", std::nullopt, std::nullopt};
}
inline RestError unknownBodyColumn(const std::string& table, const std::string& column) {
  return {400, "PGRST204", "Could not find the '" + column + "' column of '" + table + "' in the schema cache",
          std::nullopt, std::nullopt};
}
inline RestError invalidUuid(const std::string& value) {
  return {400, "22P02", "invalid input syntax for type uuid: \"" + value + "\"", std::nullopt, std::nullopt};
}
inline RestError unknownTable(const std::string& table) {
  return {404, "PGRST205", "Could not find the table 'public." + table + "' in the schema cache", std::nullopt,
          std::nullopt};
}
inline RestError invalidSchema(const std::string& schema) {
  return {406, "PGRST106", "Invalid schema: " + schema, std::nullopt, "Only the following schemas are exposed: public"};
}
inline RestError notSingular(std::size_t rows) {
  return {406, "PGRST116", "Cannot coerce the result to a single JSON object",
          "The result contains " + std::to_string(rows) + " rows", std::nullopt};
}
inline RestError rowSecurity(const std::string& table, bool anonymous) {
  // The service answers 401 to the anonymous role and 403 to a signed-in user.
  return {anonymous ? 401 : 403, "42501", "new row violates row-level security policy for table \"" + table + "\"",
          std::nullopt, std::nullopt};
}
inline RestError parseFailure(const std::string& message, const std::string& details) {
  return {400, "PGRST100", message, details, std::nullopt};
}

}  // namespace quorvel::devbackend::rest
