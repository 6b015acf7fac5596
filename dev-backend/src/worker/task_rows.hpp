#pragma once
// The worker's SQL: the tasks still to be worked, and their status changes.
#include "functions/responder.hpp"

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel::devbackend::worker {

struct PendingTask {
  std::string id;
  std::string title;
  std::string status;  // the first status, or "in_progress"
  std::optional<functions::Persona> assistant;
};

std::vector<PendingTask> pendingTasks(SQLite::Database& db);
void markInProgress(SQLite::Database& db, const std::string& id);
// Only a task still in progress is finished, so a deleted one stays deleted.
void markDone(SQLite::Database& db, const std::string& id, const std::string& output);

}  // namespace quorvel::devbackend::worker
