/*
 * Builds the data module the app uses: one class that wires the table routes, the ai-chat
 * function, the task worker and, when enabled, the dev routes to the shared context. The responder
 * is created first and handed to both the function routes and the worker. The fault rules and the
 * worker live as members, so the routes registered here can refer to them.
 */
#include "data/data_module.hpp"

#include "data/dev_data_routes.hpp"
#include "faults/fault_routes.hpp"
#include "functions/chat_completions_responder.hpp"
#include "functions/function_routes.hpp"
#include "rest/rest_routes.hpp"
#include "seed/demo_rows.hpp"
#include "seed/demo_seed.hpp"
#include "worker/task_worker.hpp"

namespace quorvel::devbackend {

namespace {

// Tables under /rest/v1, the `ai-chat` function, the task worker, demo data
// and, with --dev-endpoints, fault injection and reset.
class TablesModule final : public DataModule {
 public:
  explicit TablesModule(AppContext& context)
      : context_(context),
        responder_(functions::responderFromEnvironment()),
        worker_(context.db, responder_, worker::timingFromEnvironment()) {}

  void register_routes(HttpServer& server) override {
    rest::registerRestRoutes(server, context_);
    functions::registerFunctionRoutes(server, context_, responder_);
    if (context_.config.dev_endpoints) {
      // The interceptor and the dev routes capture this and member references, so the module must
      // stay alive while the server handles requests.
      server.set_interceptor(
          [this](const Request& req, Response& res) { return faults::applyFaults(faults_, req, res); });
      faults::registerFaultRoutes(server, faults_);
      registerDevDataRoutes(server, context_.db, faults_, worker_);
    }
  }

  void on_user_created(SQLite::Database& db, const auth_store::User& user) override {
    // Runs inside the account-creating transaction, so the profile row commits or rolls back
    // together with the user.
    seed::insertFreeProfile(db, user.id);
  }

  void seed_demo() override { seed::seedDemo(context_); }
  void start() override { worker_.start(); }
  void stop() override { worker_.stop(); }

 private:
  AppContext& context_;
  std::shared_ptr<functions::Responder> responder_;
  faults::FaultRules faults_;
  // Declared after responder_ because members are built in declaration order, so the responder
  // already exists when the worker is constructed from it.
  worker::TaskWorker worker_;
};

}  // namespace

std::unique_ptr<DataModule> make_data_module(AppContext& context) { return std::make_unique<TablesModule>(context); }

}  // namespace quorvel::devbackend
