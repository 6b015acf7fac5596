#pragma once
// Dev endpoints of the data side: POST /_dev/reset empties the database (and
// forgets fault rules) for tests; POST /_dev/worker {start_ms, finish_ms}
// changes the task worker's delays.
#include "faults/fault_rules.hpp"
#include "http/server.hpp"
#include "store/database.hpp"
#include "worker/task_worker.hpp"

namespace quorvel::devbackend {

void registerDevDataRoutes(HttpServer& server, Database& db, faults::FaultRules& rules, worker::TaskWorker& worker);

}  // namespace quorvel::devbackend
