/*
 * Turns argv and the QUORVEL_DEV_JWT_SECRET variable into a Config. CLI11 handles option syntax
 * and range checks, and the code after parsing applies the checks CLI11 cannot express: listen
 * address format, loopback-only rules and secret length. Every rejection returns an exit code
 * instead of throwing, so the caller decides whether to start. Fields not named on the command
 * line keep the values Config already held.
 */
#include "core/cli.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "core/listen_address.hpp"

namespace quorvel::devbackend {

namespace {

// Applies to every secret source, the built-in default included.
constexpr std::size_t kMinimumSecretLength = 32;

// Reads the whole file as bytes and strips only trailing CR and LF, so a file ending in a newline
// gives the same secret as one without. An empty or newline-only file yields an empty string,
// which the length check later refuses; an unopenable file yields none.
std::optional<std::string> read_secret_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string secret = buffer.str();
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  return secret;
}

// Reports on standard error and yields exit code 2 for each check made after CLI11 parsing.
int usage_error(const std::string& message) {
  std::cerr << "quorvel-dev-backend: " << message << "\n";
  return 2;
}

}  // namespace

std::optional<int> parse_command_line(int argc, const char* const* argv, Config& config) {
  CLI::App app{
      "Quorvel dev backend: a local stand-in of the hosted backend (authentication, tables,\n"
      "the ai-chat function and the website's sign-in callback page) over SQLite.",
      "quorvel-dev-backend"};
  // The listen option edits a combined HOST:PORT string seeded from the config's current values,
  // split back into host and port only after parsing.
  std::string listen = config.listen_host + ":" + std::to_string(config.listen_port);
  std::string secret_file;
  app.add_option("--listen", listen,
                 "Address to listen on, HOST:PORT; port 0 picks a free port")
      ->capture_default_str();
  app.add_option("--port-file", config.port_file,
                 "Write the bound port number to this file once listening");
  app.add_option("--db", config.db_path,
                 "SQLite database file, or :memory: (default: " + default_database_path() + ")");
  app.add_option("--jwt-secret-file", secret_file,
                 "File holding the secret that signs tokens (else env QUORVEL_DEV_JWT_SECRET, "
                 "else a built-in development secret); at least 32 characters");
  app.add_option("--token-lifetime", config.token_lifetime_seconds,
                 "Access token lifetime in seconds")
      ->capture_default_str()
      ->check(CLI::Range(static_cast<std::int64_t>(1), static_cast<std::int64_t>(31'536'000)));
  app.add_option("--refresh-reuse-window", config.refresh_reuse_window_seconds,
                 "Seconds during which a just-rotated refresh token may be presented again "
                 "(answered with the current session) before reuse counts as theft")
      ->capture_default_str()
      ->check(CLI::Range(static_cast<std::int64_t>(0), static_cast<std::int64_t>(3600)));
  // Both spellings set the same bool: --autoconfirm sets it true, and the ! prefix makes
  // --no-autoconfirm set it false.
  app.add_flag("--autoconfirm,!--no-autoconfirm", config.autoconfirm,
               "Sign-up answers a session at once (default), or requires the e-mail "
               "confirmation link from the outbox first");
  app.add_flag("--dev-endpoints", config.dev_endpoints,
               "Enable /_dev/ endpoints: mail outbox, automatic Google approval, test helpers "
               "(loopback only)");
  app.add_option("--seed", config.seed, "Load a data set at start: demo")
      ->check(CLI::IsMember({"demo"}));
  app.add_flag("--print-anon-key", config.print_anon_key,
               "Print the anon API key of the configured secret and exit");
  app.add_flag("--allow-non-loopback", config.allow_non_loopback,
               "Allow listening on an address other than loopback");
  app.add_option("--redirect-allow", config.redirect_allow,
                 "Additional allowed sign-in redirect target (URL without query; a trailing * "
                 "matches any rest); repeatable. This server's /auth-callback.html is always allowed");
  app.add_option("--max-body-bytes", config.max_body_bytes, "Largest accepted request body")
      ->capture_default_str()
      ->check(CLI::Range(static_cast<std::size_t>(1024), static_cast<std::size_t>(1u << 30)));
  app.add_option("--log-level", config.log_level, "Log level")
      ->capture_default_str()
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the parse error and returns its exit code, zero for --help.
    return app.exit(e);
  }

  auto address = parse_listen_address(listen);
  if (!address) return usage_error("--listen expects HOST:PORT, got '" + listen + "'");
  config.listen_host = address->host;
  config.listen_port = address->port;
  const bool loopback = is_loopback_host(config.listen_host);
  if (!loopback && !config.allow_non_loopback) {
    return usage_error("refusing to listen on non-loopback address " + config.listen_host +
                       " (pass --allow-non-loopback to do so)");
  }
  if (!loopback && config.dev_endpoints) {
    return usage_error("--dev-endpoints is only allowed on a loopback address");
  }

  // Precedence: the file, then a non-empty environment variable, else the built-in secret already
  // in config.
  if (!secret_file.empty()) {
    auto secret = read_secret_file(secret_file);
    if (!secret) return usage_error("cannot read --jwt-secret-file " + secret_file);
    config.jwt_secret = *secret;
  } else if (const char* env = std::getenv("QUORVEL_DEV_JWT_SECRET"); env && *env) {
    config.jwt_secret = env;
  }
  if (config.jwt_secret.size() < kMinimumSecretLength) {
    return usage_error("the JWT secret must be at least 32 characters long");
  }
  // Filled only after parsing, so an explicit --db, :memory: included, wins over the data-dir
  // default.
  if (config.db_path.empty()) config.db_path = default_database_path();
  return std::nullopt;
}

}  // namespace quorvel::devbackend
