#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <vector>

#include "core/host_config.h"
#include "platform/gobject_ptr.h"
#include "platform/host_service.h"
#include "platform/main_window.h"

namespace quorvel {

// The exit status of every failed start-up.
inline constexpr int kStartupFailure = 101;

// The running host: the GTK application, the one web context (with the
// app-private scheme), the persistent network session and the window `main`.
class App {
 public:
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Before run(): services are started in the order they were added.
  void add_service(std::unique_ptr<HostService> service);

  // Runs the event loop until the window closes or Quit; returns the
  // process's exit status. Start-up failures print one line on stderr.
  int run(std::shared_ptr<const HostConfig> config, int argc, char** argv);

  GtkApplication* gtk_app() const { return app_.get(); }
  const HostConfig& config() const { return *config_; }
  WebKitWebContext* web_context() const { return context_.get(); }  // from start-up on
  MainWindow* main_window() const { return window_; }               // null until created and after it closed

  // Ends the event loop with a failure status after printing `message`.
  void fail(const std::string& message);

 private:
  void on_startup();
  void on_activate();
  void create_main_window();

  GObjectPtr<GtkApplication> app_;
  std::shared_ptr<const HostConfig> config_;
  std::vector<std::unique_ptr<HostService>> services_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitNetworkSession> session_;
  ViewOptions view_options_;
  MainWindow* window_ = nullptr;
  int exit_status_ = 0;
};

}  // namespace quorvel
