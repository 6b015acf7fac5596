#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/host_config.h"

namespace quorvel {

// The menu bar, the application-wide actions (About, Hide, Quit) and the
// accelerators of every menu item. Call once, at application start-up.
void install_app_menu(GtkApplication* app, const AppIdentity& identity);

// The per-window actions the menu items target: closing, full screen,
// minimize and zoom, and the Edit items routed to the web view.
void add_window_actions(GtkApplicationWindow* window, WebKitWebView* view);

}  // namespace quorvel
