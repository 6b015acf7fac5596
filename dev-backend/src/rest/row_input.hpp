#pragma once
// Turns a JSON request body into column values for an insert or an update,
// checked against the table. Pure.
#include "rest/rest_error.hpp"
#include "rest/schema.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::devbackend::rest {

struct ColumnValue {
  const Column* column;
  std::optional<std::string> value;  // none: SQL NULL
};

using RowValues = std::vector<ColumnValue>;

// An insert body: one object or an array of objects.
std::variant<std::vector<RowValues>, RestError> rowsFromBody(const Table& table, std::string_view body);

// An update body: one object.
std::variant<RowValues, RestError> changesFromBody(const Table& table, std::string_view body);

}  // namespace quorvel::devbackend::rest
