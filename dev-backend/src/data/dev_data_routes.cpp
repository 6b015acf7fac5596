/*
 * Registers the reset and worker-timing dev routes, capturing the database, fault rules and worker
 * by reference, so those objects must outlive the server.
 */
#include "data/dev_data_routes.hpp"

#include "http/responses.hpp"

namespace quorvel::devbackend {

void registerDevDataRoutes(HttpServer& server, Database& db, faults::FaultRules& rules, worker::TaskWorker& worker) {
  server.post("/_dev/reset", [&db, &rules](const Request&, Response& res) {
    // Rules are forgotten first, and then all tables are emptied inside one database write.
    rules.clear();
    db.write([](SQLite::Database& conn) { empty_all_tables(conn); });
    respond_no_content(res);
  });
  server.post("/_dev/worker", [&worker](const Request& req, Response& res) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    auto timing = worker.timing();
    // An absent member keeps its current value, so {"start_ms": 0} changes only the start delay. A
    // present value must be a non-negative integer.
    auto read = [&](const char* name, std::chrono::milliseconds& into) {
      if (!body.is_object() || !body.contains(name)) return true;
      const auto& v = body[name];
      if (!v.is_number_integer() || v.get<long long>() < 0) return false;
      into = std::chrono::milliseconds(v.get<long long>());
      return true;
    };
    // The separate object check is needed because read accepts anything when the body is not an
    // object. Unparsable text is therefore a 400.
    if (!body.is_object() || !read("start_ms", timing.startDelay) || !read("finish_ms", timing.finishDelay)) {
      respond_json(res, 400, nlohmann::json{{"error", "expected {\"start_ms\": N, \"finish_ms\": N} with N >= 0"}});
      return;
    }
    worker.setTiming(timing.startDelay, timing.finishDelay);
    respond_json(res, 200,
                 nlohmann::json{{"start_ms", timing.startDelay.count()}, {"finish_ms", timing.finishDelay.count()}});
  });
}

}  // namespace quorvel::devbackend
