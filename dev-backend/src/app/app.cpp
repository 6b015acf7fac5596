/*
 * Builds and wires the whole server in a fixed order. The database is migrated first, then the
 * socket is bound so the real port is known. Only after that are the public URL, redirect policy,
 * services and routes built, since each of them needs the URL or port. Parts owns every object,
 * while AuthService, AppContext and DataModule hold references into it, so they are created after
 * the members they point at and torn down before them.
 */
#include "app/app.hpp"

#include <fstream>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "app/app_context.hpp"
#include "core/listen_address.hpp"
#include "data/data_module.hpp"
#include "http/server.hpp"
#include "routes/api_gate.hpp"
#include "routes/auth_routes.hpp"

namespace quorvel::devbackend {

// Member order is construction order: db, jwt and server read config in the initializer list and
// guard reads jwt, so config and jwt must stay declared above them.
struct App::Parts {
  Config config;
  const Clock& clock;
  Database db;
  JwtCodec jwt;
  RequestGuard guard;
  HttpServer server;
  int port = 0;
  std::string public_url;
  std::unique_ptr<AuthService> auth;
  std::unique_ptr<AppContext> context;
  std::unique_ptr<DataModule> data;

  Parts(Config c, const Clock& clk)
      : config(std::move(c)), clock(clk), db(config.db_path), jwt(config.jwt_secret), guard(jwt, clock),
        server(config.max_body_bytes) {}
};

namespace {
std::vector<std::string> allowed_redirects(const Config& config, const std::string& public_url, int port) {
  std::vector<std::string> allowed = config.redirect_allow;
  // Both spellings of loopback reach the same page.
  allowed.push_back(public_url + "/auth-callback.html");
  if (is_loopback_host(config.listen_host)) {
    allowed.push_back("http://127.0.0.1:" + std::to_string(port) + "/auth-callback.html");
    allowed.push_back("http://localhost:" + std::to_string(port) + "/auth-callback.html");
  }
  return allowed;
}
}  // namespace

App::App(Config config, const Clock& clock) : parts_(std::make_unique<Parts>(std::move(config), clock)) {
  auto& p = *parts_;
  int applied = p.db.migrate(embedded_migrations());
  if (applied > 0) spdlog::info("applied {} migration(s) to {}", applied, p.config.db_path);

  // bind returns the port actually bound, which differs from the configured one when that is 0.
  p.port = p.server.bind(p.config.listen_host, p.config.listen_port);
  p.public_url = "http://" + url_host(p.config.listen_host) + ":" + std::to_string(p.port);

  AuthSettings settings{p.public_url, p.config.token_lifetime_seconds, p.config.refresh_reuse_window_seconds,
                        p.config.autoconfirm, p.config.password_hash_iterations};
  RedirectPolicy redirects(allowed_redirects(p.config, p.public_url, p.port), p.public_url + "/auth-callback.html");
  p.auth = std::make_unique<AuthService>(p.db, p.jwt, p.clock, p.guard, std::move(redirects), settings);
  p.context = std::make_unique<AppContext>(AppContext{p.config, p.clock, p.db, p.jwt, p.guard, *p.auth, p.public_url});
  p.data = make_data_module(*p.context);
  // The hook reaches the DataModule through a raw pointer into Parts.
  p.auth->on_user_created([data = p.data.get()](SQLite::Database& db, const auth_store::User& user) {
    data->on_user_created(db, user);
  });

  p.server.set_gate(make_api_gate(p.guard));
  register_auth_routes(p.server, *p.auth, p.config.autoconfirm);
  register_auth_pages(p.server, *p.auth);
  if (p.config.dev_endpoints) register_dev_auth_routes(p.server, *p.auth);
  p.data->register_routes(p.server);

  if (p.config.seed == "demo") p.data->seed_demo();
  p.data->start();

  // Written last, after every earlier step has succeeded, so a reader of the file sees a port only
  // once the server is fully built; a failed write throws.
  if (!p.config.port_file.empty()) {
    std::ofstream out(p.config.port_file, std::ios::trunc);
    out << p.port << "\n";
    if (!out) throw std::runtime_error("cannot write --port-file " + p.config.port_file);
  }
}

App::~App() {
  stop();
  if (parts_ && parts_->data) parts_->data->stop();
}

int App::port() const { return parts_->port; }
const std::string& App::public_url() const { return parts_->public_url; }
std::string App::anon_key() const { return make_anon_key(parts_->jwt); }

void App::run() { parts_->server.run(); }
void App::stop() { parts_->server.stop(); }

}  // namespace quorvel::devbackend
