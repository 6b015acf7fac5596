/*
 * Starts the host: tunes the allocator, creates the application and its services, builds the
 * configuration from the embedded bundle on a thread with its own stack size, and only then runs
 * the event loop; each failure before the loop prints one line and exits with kStartupFailure.
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "core/host_config.h"
#include "platform/app.h"
#include "platform/host_services.h"
#include "platform/memory_tuning.h"
#include "platform/sized_thread.h"

namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  quorvel::tune_allocator_for_asset_buffers();
  quorvel::App app;
  quorvel::register_host_services(app);
#if QUORVEL_AUTOMATION
  quorvel::enable_automation(app, argc, argv);
#endif

  // Built apart from the main thread with a generous stack; the main
  // thread only receives the finished value.
  std::shared_ptr<const quorvel::HostConfig> config;
  std::string config_error;
  auto thread_error = quorvel::run_on_sized_thread("gen-config", kConfigThreadStack, [&] {
    // Exceptions are caught inside the thread body, so they end up in config_error instead of
    // escaping the thread.
    try {
      auto result = quorvel::build_host_config(quorvel::embedded_bundle());
      if (result.config)
        config = std::make_shared<const quorvel::HostConfig>(std::move(*result.config));
      else
        config_error = std::move(result.error);
    } catch (const std::exception& e) {
      config_error = e.what();
    }
  });
  if (thread_error) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", thread_error->c_str());
    return quorvel::kStartupFailure;
  }
  // A null config means the builder either returned an error or threw.
  if (!config) {
    std::fprintf(stderr, "failed to create the generated configuration: %s\n", config_error.c_str());
    return quorvel::kStartupFailure;
  }
  return app.run(std::move(config), argc, argv);
}
