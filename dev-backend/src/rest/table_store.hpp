#pragma once
// All SQL of the table interface. Statements are assembled only from the
// schema's names and fixed fragments; every value a request carries is bound
// as a parameter. The per-user rules are part of every statement, so the
// database applies them to each row a request reads or writes.
//
// Not thread-safe: callers serialise access to the connection.
#include "rest/policy.hpp"
#include "rest/read_plan.hpp"
#include "rest/rest_error.hpp"
#include "rest/row_input.hpp"

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include <variant>
#include <vector>

namespace quorvel::devbackend::rest {

struct WriteResult {
  std::size_t count = 0;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();  // when asked to return them
};

class TableStore {
 public:
  explicit TableStore(SQLite::Database& db) : db_(db) {}

  std::variant<nlohmann::ordered_json, RestError> read(const ReadPlan& plan, const Principal& principal);

  // `returning` gives the columns to answer with; null answers with none.
  // `singular`: anything but exactly one affected row is undone and refused.
  std::variant<WriteResult, RestError> insert(const Table& table, const std::vector<RowValues>& rows,
                                              const Principal& principal, const ReadPlan* returning, bool singular);
  std::variant<WriteResult, RestError> update(const ReadPlan& target, const RowValues& changes, const Principal& principal,
                                              bool returning, bool singular);
  std::variant<WriteResult, RestError> remove(const ReadPlan& target, const Principal& principal, bool returning,
                                              bool singular);

 private:
  SQLite::Database& db_;
};

}  // namespace quorvel::devbackend::rest
