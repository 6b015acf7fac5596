#pragma once
// The demo rows themselves, written straight to the tables.
#include <SQLiteCpp/Database.h>

#include <string>

namespace quorvel::devbackend::seed {

// The demo user's profile shows the seeded plan once the rows exist.
bool alreadySeeded(SQLite::Database& db, const std::string& demoUserId);
void writeDemoRows(SQLite::Database& db, const std::string& demoUserId, const std::string& otherUserId);

// The `profiles` row every new account gets.
void insertFreeProfile(SQLite::Database& db, const std::string& userId);

}  // namespace quorvel::devbackend::seed
