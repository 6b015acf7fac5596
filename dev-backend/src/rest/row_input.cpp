/*
 * Parses a request body with nlohmann::json in non-throwing mode and turns each JSON object into
 * column values for the given table. Unknown members and malformed identifiers are refused.
 * rowsFromBody accepts one object or an array of objects for an insert, and changesFromBody
 * accepts a single object for an update. Both share parseBody and rowFromObject, and both stop at
 * the first error, returning that error instead of any rows.
 */
#include "rest/row_input.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::devbackend::rest {
namespace {

using nlohmann::json;

RestError invalidBody(const std::string& details) {
  return {400, "PGRST102", "Empty or invalid json", details, std::nullopt};
}

// nlohmann::json keeps object members in a sorted map, so the values come out ordered by member
// name, not in body order. Each member must name a column of the table.
std::variant<RowValues, RestError> rowFromObject(const Table& table, const json& object) {
  // A non-object such as a string or a number gives PGRST102, including when it appears as an item
  // inside an array.
  if (!object.is_object()) return invalidBody("expected a JSON object");
  RowValues row;
  for (const auto& [key, value] : object.items()) {
    const Column* c = table.column(key);
    if (!c) return unknownBodyColumn(std::string(table.name), key);
    ColumnValue cv{c, std::nullopt};
    if (value.is_string()) {
      cv.value = value.get<std::string>();
    } else if (!value.is_null()) {
      // A text column takes the JSON text of a number, boolean or structure.
      cv.value = value.dump();
    }
    // A JSON null leaves cv.value empty and skips this check. A UUID column accepts only a JSON
    // string: 42 is dumped to "42" and refused. An upper-case identifier string is stored in lower
    // case.
    if (cv.value && c->type == ColumnType::Uuid) {
      auto canonical = value.is_string() ? canonicalUuid(*cv.value) : std::nullopt;
      if (!canonical) return invalidUuid(*cv.value);
      cv.value = *canonical;
    }
    row.push_back(std::move(cv));
  }
  return row;
}

std::variant<json, RestError> parseBody(std::string_view body) {
  // With allow_exceptions set to false, bad input comes back as a discarded value instead of
  // throwing. An empty body is discarded too, so it also gives PGRST102.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return invalidBody("the request body is not valid JSON");
  return parsed;
}

}  // namespace

std::variant<std::vector<RowValues>, RestError> rowsFromBody(const Table& table, std::string_view body) {
  auto parsed = parseBody(body);
  if (auto* e = std::get_if<RestError>(&parsed)) return *e;
  const json& doc = std::get<json>(parsed);
  std::vector<RowValues> rows;
  if (doc.is_array()) {
    for (const auto& item : doc) {
      auto row = rowFromObject(table, item);
      if (auto* e = std::get_if<RestError>(&row)) return *e;
      rows.push_back(std::move(std::get<RowValues>(row)));
    }
  } else {
    auto row = rowFromObject(table, doc);
    if (auto* e = std::get_if<RestError>(&row)) return *e;
    rows.push_back(std::move(std::get<RowValues>(row)));
  }
  return rows;
}

std::variant<RowValues, RestError> changesFromBody(const Table& table, std::string_view body) {
  auto parsed = parseBody(body);
  if (auto* e = std::get_if<RestError>(&parsed)) return *e;
  return rowFromObject(table, std::get<json>(parsed));
}

}  // namespace quorvel::devbackend::rest
