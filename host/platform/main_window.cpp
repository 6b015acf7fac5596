#include "platform/main_window.h"

#include <string>

#include "platform/app_menu.h"

namespace quorvel {

MainWindow* MainWindow::create(GtkApplication* app, const HostConfig& config, WebKitWebContext* context,
                               WebKitNetworkSession* session, const ViewOptions& options) {
  auto* self = new MainWindow();
  self->root_page_url_ = config.root_page_url();
  const WindowDefinition& def = config.window;

  self->window_ = GTK_APPLICATION_WINDOW(gtk_application_window_new(app));
  GtkWindow* window = GTK_WINDOW(self->window_);
  const std::string title(def.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, def.width, def.height);
  gtk_window_set_resizable(window, def.resizable);
  gtk_window_set_decorated(window, def.decorations);
  gtk_application_window_set_show_menubar(self->window_, TRUE);
  g_object_set_data_full(G_OBJECT(window), "quorvel-main-window", self,
                         [](gpointer data) { delete static_cast<MainWindow*>(data); });

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, options.developer_tools);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  self->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                                       //
                                             "web-context", context,                                      //
                                             "network-session", session,                                  //
                                             "user-content-manager", content,                             //
                                             "settings", settings,                                        //
                                             "is-controlled-by-automation", options.controlled_by_automation,  //
                                             nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  gtk_window_set_child(window, GTK_WIDGET(self->view_));

  add_window_actions(self->window_, self->view_);
  return self;
}

void MainWindow::load_root_page() { webkit_web_view_load_uri(view_, root_page_url_.c_str()); }

}  // namespace quorvel
