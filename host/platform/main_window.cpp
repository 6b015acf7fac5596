#include "platform/main_window.h"

#include <string>

#include "platform/app_menu.h"

namespace quorvel {
namespace {

// A menu bar that is cut off on the right instead of holding the window at
// its full width: the window has no minimum size.
GtkWidget* shrinkable_menu_bar(GMenuModel* menu) {
  GtkWidget* clip = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(clip), gtk_popover_menu_bar_new_from_model(menu));
  return clip;
}

}  // namespace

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
  // The window places the menu bar itself (below), so that the bar's width
  // does not become the window's minimum width.
  gtk_application_window_set_show_menubar(self->window_, FALSE);
  g_object_set_data_full(G_OBJECT(window), "quorvel-main-window", self,
                         [](gpointer data) { delete static_cast<MainWindow*>(data); });

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, options.developer_tools);

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  self->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                                       //
                                             "web-context", context,                                      //
                                             "network-session", session,                                  //
                                             "user-content-manager", content,                             //
                                             "settings", settings,                                        //
                                             "is-controlled-by-automation", options.controlled_by_automation,  //
                                             nullptr));
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (GMenuModel* menu = gtk_application_get_menubar(app)) gtk_box_append(GTK_BOX(column), shrinkable_menu_bar(menu));
  gtk_widget_set_vexpand(GTK_WIDGET(self->view_), TRUE);
  gtk_widget_set_hexpand(GTK_WIDGET(self->view_), TRUE);
  gtk_box_append(GTK_BOX(column), GTK_WIDGET(self->view_));
  gtk_window_set_child(window, column);
  // Keys typed right after start go to the page, not to the menu bar (which
  // would otherwise take the first focus when no window manager gives one).
  gtk_window_set_focus(window, GTK_WIDGET(self->view_));

  add_window_actions(self->window_, self->view_);
  return self;
}

void MainWindow::load_root_page() { webkit_web_view_load_uri(view_, root_page_url_.c_str()); }

}  // namespace quorvel
