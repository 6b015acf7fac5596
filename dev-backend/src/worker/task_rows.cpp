/*
 * Reads the tasks not yet done, each with its assistant's persona when one exists, and moves a
 * task's status forward with guarded updates. The WHERE clauses make each change conditional: a
 * task enters in_progress only from a status other than done or in_progress, and leaves it only
 * for done. A row deleted or changed elsewhere in the meantime is left as it is.
 */
#include "worker/task_rows.hpp"

#include <SQLiteCpp/Statement.h>

namespace quorvel::devbackend::worker {
namespace {

std::optional<std::string> text(const SQLite::Column& c) {
  // NULL becomes an empty optional rather than an empty string.
  return c.isNull() ? std::nullopt : std::optional<std::string>(c.getString());
}

}  // namespace

std::vector<PendingTask> pendingTasks(SQLite::Database& db) {
  SQLite::Statement stmt(db,
                         "SELECT t.id, t.title, t.status, a.name, a.role, a.personality, a.purpose, a.category, "
                         "a.context, a.id IS NOT NULL FROM tasks AS t LEFT JOIN assistants AS a ON a.id = "
                         "t.assistant_id WHERE t.status <> 'done' ORDER BY t.created_at");
  std::vector<PendingTask> out;
  while (stmt.executeStep()) {
    PendingTask task{stmt.getColumn(0).getString(), stmt.getColumn(1).getString(), stmt.getColumn(2).getString(),
                     std::nullopt};
    // Column 9 is 0 when the LEFT JOIN found no assistant, so such a task keeps no persona.
    if (stmt.getColumn(9).getInt() != 0)
      task.assistant = functions::Persona{stmt.getColumn(3).getString(), text(stmt.getColumn(4)),
                                          text(stmt.getColumn(5)),     text(stmt.getColumn(6)),
                                          text(stmt.getColumn(7)),     text(stmt.getColumn(8))};
    out.push_back(std::move(task));
  }
  return out;
}

void markInProgress(SQLite::Database& db, const std::string& id) {
  SQLite::Statement stmt(db, "UPDATE tasks SET status = 'in_progress' WHERE id = ? AND status NOT IN ('done', 'in_progress')");
  stmt.bind(1, id);
  stmt.exec();
}

void markDone(SQLite::Database& db, const std::string& id, const std::string& output) {
  SQLite::Statement stmt(db, "UPDATE tasks SET status = 'done', output = ? WHERE id = ? AND status = 'in_progress'");
  stmt.bind(1, output);
  stmt.bind(2, id);
  stmt.exec();
}

}  // namespace quorvel::devbackend::worker
