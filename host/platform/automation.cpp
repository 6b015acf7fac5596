// Test variant only: lets a WebDriver session (WebKitWebDriver) drive the
// window `main`. The shipped host is built without this file.

#include <cstring>

#include "platform/app.h"
#include "platform/host_services.h"

namespace quorvel {
namespace {

class Automation : public HostService {
 public:
  void configure_view(ViewOptions& options) override {
    options.controlled_by_automation = true;
    // WebDriver sessions start from clean storage every time.
    options.ephemeral_storage = true;
  }

  void on_startup(App& app) override {
    webkit_web_context_set_automation_allowed(app.web_context(), TRUE);
    g_signal_connect(app.web_context(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, Automation* self) {
                       g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "Quorvel");
                       webkit_application_info_set_version(info, 0, 1, 2);
                       webkit_automation_session_set_application_info(session, info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, Automation* s) -> WebKitWebView* {
                                          return s->view_;
                                        }),
                                        self);
                     }),
                     this);
  }

  std::optional<std::string> on_window_created(App&, MainWindow& window) override {
    view_ = window.web_view();
    g_signal_connect(view_, "destroy", G_CALLBACK(+[](WebKitWebView*, Automation* self) { self->view_ = nullptr; }),
                     this);
    // WebDriver ends a session by closing its browsing context.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                       GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
                       if (GTK_IS_WINDOW(root)) gtk_window_destroy(GTK_WINDOW(root));
                     }),
                     nullptr);
    return std::nullopt;
  }

 private:
  WebKitWebView* view_ = nullptr;
};

}  // namespace

void enable_automation(App& app, int& argc, char** argv) {
  // "--automation" is how WebKitWebDriver starts the browser. It is taken
  // out here because GApplication refuses options it does not know.
  bool requested = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      requested = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  argc = kept;
  if (requested) app.add_service(std::make_unique<Automation>());
}

}  // namespace quorvel
