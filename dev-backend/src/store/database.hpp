#pragma once

#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "store/migrations.hpp"

namespace quorvel::devbackend {

// The one SQLite connection of the server. HTTP handlers run on a thread
// pool, so every use goes through read() or write(), which hold a lock for
// the whole call; write() wraps it in a transaction that commits when the
// callable returns and rolls back when it throws. Callables get the raw
// connection and must not call read()/write() again (the lock is not
// recursive). Store functions take `SQLite::Database&` for that reason.
class Database {
 public:
  explicit Database(const std::string& path);

  // Applies the given migrations that are not yet recorded, each in its own
  // transaction; returns how many ran.
  int migrate(const std::vector<Migration>& migrations);

  template <class F>
  auto read(F&& f) {
    std::lock_guard lock(mutex_);
    return f(db_);
  }

  template <class F>
  auto write(F&& f) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
    if constexpr (std::is_void_v<decltype(f(db_))>) {
      f(db_);
      tx.commit();
    } else {
      auto result = f(db_);
      tx.commit();
      return result;
    }
  }

 private:
  std::mutex mutex_;
  SQLite::Database db_;
};

// Deletes every row of every table but the record of applied migrations.
// Takes the raw connection, so call it inside write().
void empty_all_tables(SQLite::Database& db);

}  // namespace quorvel::devbackend
