#include "platform/app.h"

#include <cstdio>
#include <string>

#include "platform/app_icon.h"
#include "platform/app_menu.h"
#include "platform/app_scheme.h"

namespace quorvel {

App::App() {
  // The id is fixed here (not taken from the config) because the GTK
  // application must exist before the configuration is built.
  app_.reset(gtk_application_new("com.quorvel.desktop", G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect_swapped(app_.get(), "startup", G_CALLBACK(+[](App* self) { self->on_startup(); }), this);
  g_signal_connect_swapped(app_.get(), "activate", G_CALLBACK(+[](App* self) { self->on_activate(); }), this);
}

void App::add_service(std::unique_ptr<HostService> service) { services_.push_back(std::move(service)); }

void App::fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  exit_status_ = kStartupFailure;
  g_application_quit(G_APPLICATION(app_.get()));
}

int App::run(std::shared_ptr<const HostConfig> config, int argc, char** argv) {
  config_ = std::move(config);
  if (!gtk_init_check()) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr, "failed to run the application: cannot open display%s%s\n", display ? " " : "",
                 display ? display : "");
    return kStartupFailure;
  }
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) {
    std::fprintf(stderr, "failed to run the application: %s\n", error->message);
    return kStartupFailure;
  }
  int status = g_application_run(G_APPLICATION(app_.get()), argc, argv);
  return exit_status_ != 0 ? exit_status_ : status;
}

void App::on_startup() {
  install_app_icon(config_->identity.bundle_id);
  install_app_menu(app_.get(), config_->identity);

  context_.reset(webkit_web_context_new());
  register_app_scheme(context_.get(), config_);

  for (auto& service : services_) service->configure_view(view_options_);
  if (view_options_.ephemeral_storage) {
    session_.reset(webkit_network_session_new_ephemeral());
  } else {
    // Persistent, so that the page's local storage (the signed-in session)
    // survives restarts. Tests move it with XDG_DATA_HOME.
    const std::string bundle_id(config_->identity.bundle_id);
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), bundle_id.c_str(), nullptr);
    g_autofree char* cache_dir = g_build_filename(data_dir, "cache", nullptr);
    session_.reset(webkit_network_session_new(data_dir, cache_dir));
  }

  for (auto& service : services_) service->on_startup(*this);

  // The window is made here rather than on "activate": a start through a
  // link delivers "open" instead, and the window must exist either way.
  create_main_window();
}

void App::create_main_window() {
  window_ = MainWindow::create(app_.get(), *config_, context_.get(), session_.get(), view_options_);
  g_signal_connect_swapped(window_->window(), "destroy", G_CALLBACK(+[](App* self) { self->window_ = nullptr; }),
                           this);
  for (auto& service : services_) {
    if (auto error = service->on_window_created(*this, *window_)) {
      fail("Failed to setup app: " + *error);
      return;
    }
  }
  window_->load_root_page();
  window_->present();
}

void App::on_activate() {
  if (window_) window_->present();
}

}  // namespace quorvel
