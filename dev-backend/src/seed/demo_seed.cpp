#include "seed/demo_seed.hpp"

#include "crypto/encoding.hpp"
#include "seed/demo_rows.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <stdexcept>

namespace quorvel::devbackend::seed {
namespace {

constexpr const char* kDemoEmail = "demo@quorvel.dev";
constexpr const char* kDemoPassword = "quorvel-demo-2026";
constexpr const char* kOtherEmail = "maya@quorvel.dev";

// The second account only owns shared assistants; nobody signs in as it.
std::string unguessablePassword() { return "Aa1-" + to_hex(random_bytes(9)); }

}  // namespace

DemoAccount demoAccount() {
  const char* password = std::getenv("QUORVEL_DEV_DEMO_PASSWORD");
  return {kDemoEmail, password && *password ? password : kDemoPassword};
}

void seedDemo(AppContext& context) {
  const DemoAccount demo = demoAccount();
  auto demoUser = context.auth.ensure_password_user(demo.email, demo.password);
  if (!demoUser) throw std::runtime_error("demo account: " + demoUser.error().message);
  auto otherUser = context.auth.ensure_password_user(kOtherEmail, unguessablePassword());
  if (!otherUser) throw std::runtime_error("second demo account: " + otherUser.error().message);

  bool created = context.db.write([&](SQLite::Database& db) {
    if (alreadySeeded(db, demoUser->id)) return false;
    writeDemoRows(db, demoUser->id, otherUser->id);
    return true;
  });
  // The password stays out of the log like every other one; the README names
  // the default and QUORVEL_DEV_DEMO_PASSWORD replaces it.
  spdlog::info("demo data {}: sign in as {} (password: the default from the README, or QUORVEL_DEV_DEMO_PASSWORD)",
               created ? "created" : "already present", demo.email);
}

}  // namespace quorvel::devbackend::seed
