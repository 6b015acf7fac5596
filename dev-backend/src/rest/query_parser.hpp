#pragma once
// Parses the query string of a table request (select list with embeds,
// column filters, order, limit, offset). Pure: no schema lookups here, so the
// parser can be fuzzed on its own; names are checked against the schema later.
#include "rest/rest_error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::devbackend::rest {

struct SelectItem {
  enum class Kind { Star, Column, Embed } kind = Kind::Column;
  std::string name;                  // column or embedded table
  std::vector<SelectItem> children;  // for an embed
};

enum class FilterOp { Eq, Neq, Gt, Gte, Lt, Lte, IsNull, IsNotNull };

struct Filter {
  std::string column;
  FilterOp op = FilterOp::Eq;
  std::string value;  // unused for the null tests
};

struct OrderTerm {
  std::string column;
  bool descending = false;
  std::optional<bool> nullsFirst;
};

struct Query {
  std::optional<std::vector<SelectItem>> select;  // none: every column
  std::vector<Filter> filters;
  std::vector<OrderTerm> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

std::variant<Query, RestError> parseQuery(std::string_view rawQuery);

// The parts, exposed for tests and the fuzz target.
std::variant<std::vector<SelectItem>, RestError> parseSelect(std::string_view text);
std::variant<Filter, RestError> parseFilter(std::string column, std::string_view text);
std::variant<std::vector<OrderTerm>, RestError> parseOrder(std::string_view text);

}  // namespace quorvel::devbackend::rest
