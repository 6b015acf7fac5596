/*
 * Opens the server's SQLite file, creating its parent folders first, and applies numbered schema
 * steps, recording each step's number and name in schema_migrations so that a later run skips it.
 * migrate() holds the object's mutex and gives each step its own immediate transaction, so a
 * failing step rolls back alone and the steps before it stay committed. empty_all_tables() clears
 * data but keeps that record, so a cleared database is not migrated again.
 */
#include "store/database.hpp"

#include <filesystem>

namespace quorvel::devbackend {

namespace {
SQLite::Database open(const std::string& path) {
  // ":memory:" and "" name no file on disk, so no folder is made for them.
  if (path != ":memory:" && !path.empty()) {
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
  }
  return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX);
}
}  // namespace

Database::Database(const std::string& path) : db_(open(path)) {
  db_.exec("PRAGMA foreign_keys = ON");
  db_.exec("PRAGMA busy_timeout = 5000");
  // The in-memory database keeps its default journal mode.
  if (path != ":memory:") db_.exec("PRAGMA journal_mode = WAL");
}

int Database::migrate(const std::vector<Migration>& migrations) {
  std::lock_guard lock(mutex_);
  db_.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at INTEGER NOT NULL)");
  int applied = 0;
  for (const auto& m : migrations) {
    SQLite::Statement seen(db_, "SELECT 1 FROM schema_migrations WHERE version = ?");
    seen.bind(1, m.number);
    // A step whose number is already recorded is skipped, even if its name or SQL has changed.
    if (seen.executeStep()) continue;
    SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
    db_.exec(m.sql);
    SQLite::Statement record(db_,
                             "INSERT INTO schema_migrations (version, name, applied_at)"
                             " VALUES (?, ?, strftime('%s','now'))");
    record.bind(1, m.number);
    record.bind(2, m.name);
    record.exec();
    tx.commit();
    ++applied;
  }
  return applied;
}

void empty_all_tables(SQLite::Database& db) {
  std::vector<std::string> tables;
  SQLite::Statement list(db,
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND "
                         "name <> 'schema_migrations'");
  while (list.executeStep()) tables.push_back(list.getColumn(0).getString());
  // Names come from the database's own catalogue, quoted as identifiers.
  for (const auto& table : tables) {
    std::string quoted = "\"";
    // Each double quote inside a name is doubled, so a table named a"b is deleted as "a""b".
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    db.exec("DELETE FROM " + quoted + "\"");
  }
}

}  // namespace quorvel::devbackend
