/*
 * Runs planned reads and writes against SQLite, building SQL text from schema and rule names while
 * each request value travels as a bound parameter. Every query collects its parameters in a Bind
 * vector in the same order its ? marks are appended to the text, so the string building and the
 * emplace_back calls must stay in step. Writes run inside one SQLite::Transaction. Each write
 * picks target rowids with the action's using rule, checks the would-be rows against the check
 * rule before changing anything, writes, then may read the rows back, and commits in finish.
 * Returning early or throwing leaves the transaction uncommitted, so SQLiteCpp rolls it back.
 */
#include "rest/table_store.hpp"

#include "crypto/encoding.hpp"
#include "rest/row_stamps.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <optional>
#include <string>

namespace quorvel::devbackend::rest {
namespace {

using nlohmann::ordered_json;
using Bind = std::variant<std::nullptr_t, std::string, long long>;

// Wraps a table or column name in double quotes for use as an SQL identifier.
std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string col(const std::string& alias, std::string_view name) { return alias + "." + quoted(name); }

// Sub-queries of the rules; their aliases never clash with the outer t/e0.
std::string visibleAssistantRule(const std::string& alias, const Principal& principal, std::vector<Bind>& binds) {
  // Two binds for the two marks, in text order: owner_id first, then the workforce sub-query's
  // user_id. An assistant is visible if the user owns it, it is published, or it is on the user's
  // workforce.
  binds.emplace_back(*principal.userId);
  binds.emplace_back(*principal.userId);
  return "(" + col(alias, "owner_id") + " = ? OR " + col(alias, "status") + " = 'published' OR " + col(alias, "id") +
         " IN (SELECT rw.assistant_id FROM workforce_items AS rw WHERE rw.user_id = ?))";
}

std::string renderRule(const RowRule& rule, const std::string& alias, const Principal& principal,
                       std::vector<Bind>& binds) {
  // For an anonymous principal the rule is "0", which is false in SQLite, so no row matches and no
  // userId is dereferenced.
  if (principal.anonymous()) return "0";
  switch (rule.kind) {
    case RuleKind::Nobody:
      return "0";
    case RuleKind::OwnColumn:
      binds.emplace_back(*principal.userId);
      return "(" + col(alias, rule.column) + " = ?)";
    case RuleKind::OwnWithReadableAssistant:
    // Both kinds allow the user's own rows whose assistant is null or allowed. The shared kind
    // allows only owned or published assistants, while the readable kind also allows assistants on
    // the user's workforce.
    case RuleKind::OwnWithSharedAssistant: {
      binds.emplace_back(*principal.userId);
      std::string own = col(alias, rule.column) + " = ?";
      std::string assistant = col(alias, "assistant_id");
      std::string allowed = rule.kind == RuleKind::OwnWithSharedAssistant
                                ? "SELECT ra.id FROM assistants AS ra WHERE ra.owner_id = ? OR ra.status = 'published'"
                                : "SELECT ra.id FROM assistants AS ra WHERE " + visibleAssistantRule("ra", principal, binds);
      // Bind order follows the text: own's mark comes first, then the sub-query's. For the
      // readable kind, visibleAssistantRule has already pushed its two binds while the string was
      // being built.
      if (rule.kind == RuleKind::OwnWithSharedAssistant) binds.emplace_back(*principal.userId);
      return "(" + own + " AND (" + assistant + " IS NULL OR " + assistant + " IN (" + allowed + ")))";
    }
    case RuleKind::InOwnChat:
      binds.emplace_back(*principal.userId);
      return "(" + col(alias, rule.column) + " IN (SELECT rc.id FROM quorvnest_chats AS rc WHERE rc.user_id = ?))";
    case RuleKind::VisibleAssistant:
      return visibleAssistantRule(alias, principal, binds);
  }
  // Reached only for a kind outside the enum, and then matches nothing.
  return "0";
}

const char* filterOperator(FilterOp op) {
  switch (op) {
    case FilterOp::Eq: return " = ?";
    case FilterOp::Neq: return " <> ?";
    case FilterOp::Gt: return " > ?";
    case FilterOp::Gte: return " >= ?";
    case FilterOp::Lt: return " < ?";
    case FilterOp::Lte: return " <= ?";
    case FilterOp::IsNull: return " IS NULL";
    case FilterOp::IsNotNull: return " IS NOT NULL";
  }
  return " = ?";
}

std::string renderFilters(const ReadPlan& plan, std::vector<Bind>& binds) {
  std::string out;
  for (const auto& f : plan.filters) {
    out += " AND " + col("t", f.column->name) + filterOperator(f.op);
    // IsNull and IsNotNull add no mark, so they take no bind.
    if (f.op != FilterOp::IsNull && f.op != FilterOp::IsNotNull) binds.emplace_back(f.value);
  }
  return out;
}

// Formats rowids as a JSON array, so {3, 7} becomes "[3,7]" and an empty list becomes "[]". The
// array is bound as one text parameter that json_each expands inside an IN sub-query.
std::string rowidList(const std::vector<long long>& rowids) {
  std::string out = "[";
  for (std::size_t i = 0; i < rowids.size(); ++i) out += (i ? "," : "") + std::to_string(rowids[i]);
  return out + "]";
}

// SQLite parameters are numbered from 1. A nullptr entry binds NULL through the index-only
// overload.
void bindAll(SQLite::Statement& stmt, const std::vector<Bind>& binds) {
  int index = 1;
  for (const auto& b : binds) {
    if (std::holds_alternative<std::nullptr_t>(b)) stmt.bind(index);
    else if (auto* s = std::get_if<std::string>(&b)) stmt.bind(index, *s);
    else stmt.bind(index, static_cast<int64_t>(std::get<long long>(b)));
    ++index;
  }
}

// Each non-null value comes back as a JSON string, whatever type it is stored as.
ordered_json cell(const SQLite::Column& c) {
  return c.isNull() ? ordered_json(nullptr) : ordered_json(c.getString());
}

// Reads the plan's outputs. With `only` set, the rows are exactly those
// rowids (a write's rows) instead of the plan's filters, order and limit.
std::variant<ordered_json, RestError> runRead(SQLite::Database& db, const ReadPlan& plan, const Principal& principal,
                                              const std::vector<long long>* only) {
  // Join rules push their binds before the main rule does, which matches the SQL, where the joins
  // come before WHERE.
  std::vector<Bind> binds;
  std::string columns = "t.rowid";
  std::string joins;
  int embedIndex = 0;
  for (const auto& out : plan.outputs) {
    if (out.column) {
      columns += ", " + col("t", out.column->name);
      continue;
    }
    // Each embed gets its own alias e0, e1 and so on. Its rowid is selected so that a missing or
    // hidden target can be told apart from one whose columns are all null.
    std::string alias = "e" + std::to_string(embedIndex++);
    columns += ", " + alias + ".rowid";
    for (const auto* c : out.embedColumns) columns += ", " + col(alias, c->name);
    const Table* target = findTable(out.embed->name);
    // The target's read rule sits in the ON clause of a LEFT JOIN, so a hidden target yields nulls
    // instead of dropping the outer row.
    joins += " LEFT JOIN " + quoted(target->name) + " AS " + alias + " ON " + col(alias, "id") + " = " +
             col("t", out.embed->localColumn) + " AND " +
             renderRule(usingRule(*target, Action::Read, principal), alias, principal, binds);
  }
  std::string sql = "SELECT " + columns + " FROM " + quoted(plan.table->name) + " AS t" + joins + " WHERE ";
  sql += renderRule(usingRule(*plan.table, Action::Read, principal), "t", principal, binds);
  if (only) {
    // Only the given rows are returned, in rowid order, and still filtered by the read rule, so a
    // written row the principal can't read is left out.
    sql += " AND t.rowid IN (SELECT value FROM json_each(?)) ORDER BY t.rowid";
    binds.emplace_back(rowidList(*only));
  } else {
    sql += renderFilters(plan, binds);
    sql += " ORDER BY ";
    // Each order term ends with a comma, and t.rowid closes the list as a tie-breaker so the order
    // is always total.
    for (const auto& o : plan.order)
      sql += col("t", o.column->name) + (o.descending ? " DESC" : " ASC") +
             (o.nullsFirst ? " NULLS FIRST, " : " NULLS LAST, ");
    sql += "t.rowid";
    if (plan.limit || plan.offset) {
      sql += " LIMIT ? OFFSET ?";
      // In SQLite a negative LIMIT means no limit, so an offset alone still works: offset 5
      // becomes LIMIT -1 OFFSET 5.
      binds.emplace_back(plan.limit ? *plan.limit : -1LL);
      binds.emplace_back(plan.offset ? *plan.offset : 0LL);
    }
  }
  SQLite::Statement stmt(db, sql);
  bindAll(stmt, binds);
  ordered_json rows = ordered_json::array();
  // Reading walks the outputs in the same order the SELECT list was built, starting at column 1
  // after t.rowid. i must advance exactly once per appended column.
  while (stmt.executeStep()) {
    ordered_json row = ordered_json::object();
    int i = 1;
    for (const auto& out : plan.outputs) {
      if (out.column) {
        row[std::string(out.column->name)] = cell(stmt.getColumn(i++));
        continue;
      }
      // The embed's rowid is null when the join found no visible target, and the member is then
      // JSON null.
      bool present = !stmt.getColumn(i++).isNull();
      ordered_json embedded = ordered_json::object();
      for (const auto* c : out.embedColumns) embedded[std::string(c->name)] = cell(stmt.getColumn(i++));
      row[std::string(out.embed->name)] = present ? embedded : ordered_json(nullptr);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Picks write targets with the action's using rule plus the plan's filters. Limit and offset apply
// over rowid order, and the plan's own order is not used here.
std::vector<long long> targetRowids(SQLite::Database& db, const ReadPlan& plan, Action action, const Principal& principal) {
  std::vector<Bind> binds;
  std::string sql = "SELECT t.rowid FROM " + quoted(plan.table->name) + " AS t WHERE " +
                    renderRule(usingRule(*plan.table, action, principal), "t", principal, binds);
  sql += renderFilters(plan, binds);
  if (plan.limit || plan.offset) {
    sql += " ORDER BY t.rowid LIMIT ? OFFSET ?";
    binds.emplace_back(plan.limit ? *plan.limit : -1LL);
    binds.emplace_back(plan.offset ? *plan.offset : 0LL);
  }
  SQLite::Statement stmt(db, sql);
  bindAll(stmt, binds);
  std::vector<long long> out;
  while (stmt.executeStep()) out.push_back(stmt.getColumn(0).getInt64());
  return out;
}

// True when every candidate row satisfies the rule for rows after a write.
// `source` is a sub-query giving the candidates with every column of the
// table, so the check runs before anything is written (as the service
// checks, and so that a refused write can't reveal other rows by a clash).
bool passesCheck(SQLite::Database& db, const Table& table, Action action, const Principal& principal,
                 const std::string& source, const std::vector<Bind>& sourceBinds) {
  // The source's binds come first because the source sub-query comes before the rule in the SQL.
  std::vector<Bind> binds = sourceBinds;
  std::string rule = renderRule(checkRule(table, action, principal), "n", principal, binds);
  // COALESCE counts a NULL rule result as a failure. A count of zero means every candidate passes.
  SQLite::Statement stmt(db, "SELECT count(*) FROM (" + source + ") AS n WHERE NOT COALESCE(" + rule + ", 0)");
  bindAll(stmt, binds);
  stmt.executeStep();
  return stmt.getColumn(0).getInt64() == 0;
}

// SQLite's not-null message ends in table.column, so "NOT NULL constraint failed: tasks.title"
// yields "title".
std::string afterLastDot(const std::string& text) {
  auto dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

// The database's constraint failures, in the words the service uses.
std::optional<RestError> constraintError(const SQLite::Exception& e, const Table& table) {
  const std::string name(table.name);
  std::string what = e.what();
  switch (e.getExtendedErrorCode()) {
    case SQLITE_CONSTRAINT_NOTNULL:
      return RestError{400, "23502",
                       "null value in column \"" + afterLastDot(what) + "\" of relation \"" + name +
                           "\" violates not-null constraint",
                       std::nullopt, std::nullopt};
    // Both codes give 409 with a name built as "<table>_pkey", whichever constraint actually
    // failed.
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
      return RestError{409, "23505", "duplicate key value violates unique constraint \"" + name + "_pkey\"",
                       std::nullopt, std::nullopt};
    case SQLITE_CONSTRAINT_CHECK: {
      auto colon = what.find(": ");
      // Uses the constraint name after ": " in SQLite's message, or "<table>_check" when there is
      // none.
      std::string constraint = colon == std::string::npos ? name + "_check" : what.substr(colon + 2);
      return RestError{400, "23514",
                       "new row for relation \"" + name + "\" violates check constraint \"" + constraint + "\"",
                       std::nullopt, std::nullopt};
    }
    default:
      // Any other failure yields no mapping, and the caller rethrows the exception.
      return std::nullopt;
  }
}

// Clears filters, order, limit and offset, so a read-back selects rows by rowid only while keeping
// the plan's outputs.
ReadPlan rowsOf(const ReadPlan& plan) {
  ReadPlan copy = plan;
  copy.filters.clear();
  copy.order.clear();
  copy.limit.reset();
  copy.offset.reset();
  return copy;
}

std::variant<WriteResult, RestError> finish(SQLite::Database& db, SQLite::Transaction& tx, const ReadPlan* returning,
                                            const Principal& principal, const std::vector<long long>& rowids,
                                            bool singular, ordered_json rowsBefore) {
  // Refusing here returns before the commit, so a singular write that matched 0 or 2 rows is
  // rolled back and changes nothing.
  if (singular && rowids.size() != 1) return notSingular(rowids.size());
  WriteResult result;
  result.count = rowids.size();
  // Only remove passes rows, because the rows it deleted can no longer be read afterwards.
  if (!rowsBefore.is_null()) {
    result.rows = std::move(rowsBefore);
  } else if (returning) {
    auto rows = runRead(db, rowsOf(*returning), principal, &rowids);
    if (auto* e = std::get_if<RestError>(&rows)) return *e;
    result.rows = std::move(std::get<ordered_json>(rows));
  }
  // The commit comes last, so a failure while reading rows back also rolls the write back.
  tx.commit();
  return result;
}

}  // namespace

std::variant<ordered_json, RestError> TableStore::read(const ReadPlan& plan, const Principal& principal) {
  return runRead(db_, plan, principal, nullptr);
}

std::variant<WriteResult, RestError> TableStore::insert(const Table& table, const std::vector<RowValues>& rows,
                                                        const Principal& principal, const ReadPlan* returning,
                                                        bool singular) {
  try {
    // Opening the transaction first keeps the check, the inserts and the read-back atomic.
    SQLite::Transaction tx(db_);
    // Every column of each new row, as it will be stored.
    std::vector<std::vector<Bind>> complete;
    for (const auto& row : rows) {
      std::vector<Bind> values;
      for (const auto& c : table.columns) {
        const ColumnValue* given = nullptr;
        for (const auto& cv : row)
          if (cv.column == &c) given = &cv;
        // Precedence for each column: a given value (including an explicit null), then a new UUID,
        // then a timestamp, then a text default, then NULL. A task body without status therefore
        // stores "submitted".
        if (given) values.push_back(given->value ? Bind(*given->value) : Bind(nullptr));
        else if (c.generated == Generated::NewUuid) values.emplace_back(random_uuid());
        else if (c.generated == Generated::Now) values.emplace_back(nextTimestamp());
        else if (!c.defaultText.empty()) values.emplace_back(std::string(c.defaultText));
        else values.emplace_back(nullptr);
      }
      complete.push_back(std::move(values));
    }
    std::string names, marks, candidates;
    for (const auto& c : table.columns) {
      names += (names.empty() ? "" : ", ") + quoted(c.name);
      marks += marks.empty() ? "?" : ", ?";
      // Builds "SELECT ? AS "id", ? AS "user_id", ..." with one mark per column, so each complete
      // row can be checked as a one-row source.
      candidates += (candidates.empty() ? "SELECT ? AS " : ", ? AS ") + quoted(c.name);
    }
    for (const auto& values : complete) {
      // Every row is checked before any row is inserted, so one refused row refuses the whole
      // batch.
      if (!passesCheck(db_, table, Action::Insert, principal, candidates, values))
        return rowSecurity(std::string(table.name), principal.anonymous());
    }
    std::vector<long long> rowids;
    SQLite::Statement stmt(db_, "INSERT INTO " + quoted(table.name) + " (" + names + ") VALUES (" + marks + ")");
    for (const auto& values : complete) {
      bindAll(stmt, values);
      stmt.exec();
      // The one prepared statement is reused for each row, and reset readies it for the next row's
      // binds.
      stmt.reset();
      rowids.push_back(db_.getLastInsertRowid());
    }
    return finish(db_, tx, returning, principal, rowids, singular, nullptr);
  } catch (const SQLite::Exception& e) {
    if (auto mapped = constraintError(e, table)) return *mapped;
    throw;
  }
}

std::variant<WriteResult, RestError> TableStore::update(const ReadPlan& target, const RowValues& changes,
                                                        const Principal& principal, bool returning, bool singular) {
  const Table& table = *target.table;
  try {
    SQLite::Transaction tx(db_);
    // If changes is empty, nothing is written, but finish still counts the matched rows and can
    // return them.
    auto rowids = targetRowids(db_, target, Action::Update, principal);
    if (!rowids.empty() && !changes.empty()) {
      // The rows as they would be after the change, checked first.
      std::string candidates;
      std::vector<Bind> candidateBinds;
      for (const auto& c : table.columns) {
        const ColumnValue* changed = nullptr;
        for (const auto& cv : changes)
          if (cv.column == &c) changed = &cv;
        candidates += candidates.empty() ? "SELECT " : ", ";
        if (changed) {
          candidates += "? AS " + quoted(c.name);
          candidateBinds.push_back(changed->value ? Bind(*changed->value) : Bind(nullptr));
        } else {
          // Unchanged columns come from the existing row o, so the check sees each row exactly as
          // it would be after the update.
          candidates += col("o", c.name) + " AS " + quoted(c.name);
        }
      }
      candidates += " FROM " + quoted(table.name) + " AS o WHERE o.rowid IN (SELECT value FROM json_each(?))";
      candidateBinds.emplace_back(rowidList(rowids));
      if (!passesCheck(db_, table, Action::Update, principal, candidates, candidateBinds))
        return rowSecurity(std::string(table.name), principal.anonymous());

      std::string sets;
      std::vector<Bind> binds;
      for (const auto& cv : changes) {
        sets += (sets.empty() ? "" : ", ") + quoted(cv.column->name) + " = ?";
        binds.push_back(cv.value ? Bind(*cv.value) : Bind(nullptr));
      }
      binds.emplace_back(rowidList(rowids));
      // The UPDATE targets the rowids chosen earlier, so the rows written are exactly the rows
      // that were checked.
      SQLite::Statement stmt(db_, "UPDATE " + quoted(table.name) + " SET " + sets +
                                      " WHERE rowid IN (SELECT value FROM json_each(?))");
      bindAll(stmt, binds);
      stmt.exec();
    }
    return finish(db_, tx, returning ? &target : nullptr, principal, rowids, singular, nullptr);
  } catch (const SQLite::Exception& e) {
    if (auto mapped = constraintError(e, table)) return *mapped;
    throw;
  }
}

std::variant<WriteResult, RestError> TableStore::remove(const ReadPlan& target, const Principal& principal, bool returning,
                                                        bool singular) {
  const Table& table = *target.table;
  // This method has no catch, so any SQLite exception leaves it unmapped, and the transaction
  // rolls back during unwinding.
  SQLite::Transaction tx(db_);
  auto rowids = targetRowids(db_, target, Action::Delete, principal);
  ordered_json before = nullptr;
  if (returning) {
    // The rows are read through the read rule before the DELETE runs, because they are gone
    // afterwards.
    auto rows = runRead(db_, rowsOf(target), principal, &rowids);
    if (auto* e = std::get_if<RestError>(&rows)) return *e;
    before = std::move(std::get<ordered_json>(rows));
  }
  if (!rowids.empty()) {
    SQLite::Statement stmt(db_, "DELETE FROM " + quoted(table.name) + " WHERE rowid IN (SELECT value FROM json_each(?))");
    stmt.bind(1, rowidList(rowids));
    stmt.exec();
  }
  // No plan is passed because the rows have already been captured in before. The result's count is
  // the number of target rowids.
  return finish(db_, tx, nullptr, principal, rowids, singular, std::move(before));
}

}  // namespace quorvel::devbackend::rest
