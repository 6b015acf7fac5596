#pragma once

#include <memory>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/app_context.hpp"
#include "http/server.hpp"
#include "store/auth_store.hpp"

namespace quorvel::devbackend {

// The data side of the server: tables under /rest/v1, functions under
// /functions/v1, background work, demo data and their /_dev/ helpers.
// App creates it once after the authentication service and calls, in this
// order: register_routes, then seed_demo (with --seed demo), then start;
// stop before shutdown. on_user_created runs inside the transaction that
// creates each account (sign-up, provider sign-in, seeding).
class DataModule {
 public:
  virtual ~DataModule() = default;
  virtual void register_routes(HttpServer& server) = 0;
  virtual void on_user_created(SQLite::Database& db, const auth_store::User& user) = 0;
  virtual void seed_demo() = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
};

std::unique_ptr<DataModule> make_data_module(AppContext& context);

}  // namespace quorvel::devbackend
