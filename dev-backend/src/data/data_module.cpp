#include "data/data_module.hpp"

namespace quorvel::devbackend {

namespace {

// Placeholder until the tables arrive: no routes, no rows, no work.
class EmptyDataModule final : public DataModule {
 public:
  void register_routes(HttpServer&) override {}
  void on_user_created(SQLite::Database&, const auth_store::User&) override {}
  void seed_demo() override {}
  void start() override {}
  void stop() override {}
};

}  // namespace

std::unique_ptr<DataModule> make_data_module(AppContext&) { return std::make_unique<EmptyDataModule>(); }

}  // namespace quorvel::devbackend
