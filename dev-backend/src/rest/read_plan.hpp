#pragma once
// A parsed query checked against one table: every name resolved to the
// schema's own entries, every identifier value validated. Pure.
#include "rest/query_parser.hpp"
#include "rest/schema.hpp"

#include <variant>
#include <vector>

namespace quorvel::devbackend::rest {

struct Output {
  const Column* column = nullptr;             // a plain column, or
  const Embed* embed = nullptr;               // an embedded row with these columns
  std::vector<const Column*> embedColumns;
};

struct PlanFilter {
  const Column* column;
  FilterOp op;
  std::string value;  // canonical form for identifiers
};

struct PlanOrder {
  const Column* column;
  bool descending;
  bool nullsFirst;
};

struct ReadPlan {
  const Table* table = nullptr;
  std::vector<Output> outputs;
  std::vector<PlanFilter> filters;
  std::vector<PlanOrder> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

std::variant<ReadPlan, RestError> planQuery(const Table& table, const Query& query);

}  // namespace quorvel::devbackend::rest
