/*
 * Starts the dev backend. It parses the command line, and either prints an anon key and exits or
 * builds the App and serves until SIGINT or SIGTERM. The stop signals are blocked before any
 * thread starts, so every later thread inherits the mask and only the waiter's sigwait receives
 * them.
 */
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>

#include <spdlog/spdlog.h>

#include "app/app.hpp"
#include "core/cli.hpp"
#include "crypto/jwt.hpp"

using namespace quorvel::devbackend;

int main(int argc, char** argv) {
  Config config;
  // A returned code ends the program at once with that code.
  if (auto exit_code = parse_command_line(argc, argv, config)) return *exit_code;
  if (config.print_anon_key) {
    std::cout << make_anon_key(JwtCodec(config.jwt_secret)) << "\n";
    return 0;
  }
  spdlog::set_level(spdlog::level::from_str(config.log_level));

  // SIGINT/SIGTERM are taken by one thread with sigwait, so stopping the
  // server never runs inside a signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    SystemClock clock;
    App app(config, clock);
    spdlog::info("listening on {}", app.public_url());
    std::cout << "quorvel-dev-backend on " << app.public_url() << "\n"
              << "anon key: " << app.anon_key() << std::endl;
    std::atomic<bool> signalled{false};
    std::thread waiter([&app, &signalled, stop_signals] {
      int signal = 0;
      sigwait(&stop_signals, &signal);
      signalled = true;
      app.stop();
    });
    app.run();
    // run() also returns when the socket fails; then wake the waiter.
    if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    spdlog::info("stopped");
  } catch (const std::exception& e) {
    std::cerr << "quorvel-dev-backend: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
