/*
 * Builds the menu bar and its actions: About, Hide and Quit are added once to the GtkApplication,
 * while the Edit, Close, Minimize, Zoom and Full Screen items name "win." actions that exist only
 * after add_window_actions has run for a window. Keyboard shortcuts are bound to action names
 * rather than to menu items. Edit actions are forwarded to the web view as its editing commands.
 */
#include "platform/app_menu.h"

#include <string>

namespace quorvel {
namespace {

// keys is the null-terminated list GTK expects, so each entry holds one shortcut followed by
// nullptr.
struct Accel {
  const char* action;
  const char* keys[2];
};

// Ctrl in place of the other platform's Command key. The Edit accelerators
// are what make undo and redo work in the page's text fields at all: the web
// view has no key bindings of its own for them.
constexpr Accel kAccels[] = {
    {"app.quit", {"<Control>q", nullptr}},
    {"win.close", {"<Control>w", nullptr}},
    {"win.undo", {"<Control>z", nullptr}},
    {"win.redo", {"<Control><Shift>z", nullptr}},
    {"win.cut", {"<Control>x", nullptr}},
    {"win.copy", {"<Control>c", nullptr}},
    {"win.paste", {"<Control>v", nullptr}},
    {"win.select-all", {"<Control>a", nullptr}},
    {"win.fullscreen", {"F11", nullptr}},
    {"win.minimize", {"<Control>m", nullptr}},
};

// Returns a new menu with one reference that the caller owns; append_submenu releases it.
GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items) {
  GMenu* menu = g_menu_new();
  for (auto [label, action] : items) g_menu_append(menu, label, action);
  return menu;
}

// Takes over the references of `sections`.
void append_submenu(GMenu* bar, const char* label, std::initializer_list<GMenu*> sections) {
  g_autoptr(GMenu) menu = g_menu_new();
  // Each section's own reference is dropped after appending, since the parent menu keeps its own;
  // an empty list, as for Help, gives an empty submenu.
  for (GMenu* part : sections) {
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
    g_object_unref(part);
  }
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
}

// The returned model carries the single reference from g_menu_new; install_app_menu releases it
// after handing it to GTK.
GMenuModel* build_menu_bar(const AppIdentity& identity) {
  GMenu* bar = g_menu_new();
  const std::string app_label(identity.product_name);
  append_submenu(bar, app_label.c_str(),
                 {section({{"About", "app.about"}}), section({{"Hide", "app.hide"}}), section({{"Quit", "app.quit"}})});
  append_submenu(bar, "File", {section({{"Close Window", "win.close"}})});
  append_submenu(bar, "Edit",
                 {section({{"Undo", "win.undo"}, {"Redo", "win.redo"}}),
                  section({{"Cut", "win.cut"}, {"Copy", "win.copy"}, {"Paste", "win.paste"}, {"Select All", "win.select-all"}})});
  append_submenu(bar, "View", {section({{"Toggle Full Screen", "win.fullscreen"}})});
  append_submenu(bar, "Window",
                 {section({{"Minimize", "win.minimize"}, {"Zoom", "win.zoom"}}), section({{"Close Window", "win.close"}})});
  append_submenu(bar, "Help", {});
  return G_MENU_MODEL(bar);
}

struct AboutInfo {
  std::string name;
  std::string version;
  std::string icon;
};

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  auto* info = static_cast<AboutInfo*>(data);
  GtkApplication* app = GTK_APPLICATION(g_application_get_default());
  // With no active window the dialog is shown without a parent.
  GtkWindow* parent = app ? gtk_application_get_active_window(app) : nullptr;
  gtk_show_about_dialog(parent, "program-name", info->name.c_str(), "version", info->version.c_str(),
                        "logo-icon-name", info->icon.c_str(), nullptr);
}

// Hiding a whole application has no desktop-neutral meaning here; the
// nearest one is to minimize all of its windows.
void on_hide(GSimpleAction*, GVariant*, gpointer data) {
  // The list belongs to the application and is only read here, not freed.
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(data));
  for (GList* it = windows; it; it = it->next) gtk_window_minimize(GTK_WINDOW(it->data));
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) { g_application_quit(G_APPLICATION(data)); }

// The local reference is released on return, leaving the action owned by the map; destroy, when
// given, runs when the handler is disconnected and frees data.
void add_action(GActionMap* map, const char* name, GCallback callback, gpointer data,
                GClosureNotify destroy = nullptr) {
  g_autoptr(GSimpleAction) action = g_simple_action_new(name, nullptr);
  g_signal_connect_data(action, "activate", callback, data, destroy, GConnectFlags{});
  g_action_map_add_action(map, G_ACTION(action));
}

struct Edit {
  const char* action;
  const char* command;
};

constexpr Edit kEdits[] = {
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

// One handler serves every edit action and picks the command by the action's name; a name not in
// kEdits does nothing.
void on_edit(GSimpleAction* action, GVariant*, gpointer view) {
  const std::string_view name = g_action_get_name(G_ACTION(action));
  for (const Edit& edit : kEdits)
    if (name == edit.action) webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), edit.command);
}

}  // namespace

void install_app_menu(GtkApplication* app, const AppIdentity& identity) {
  // The about details live on the heap because the handler outlives this call; the destroy
  // callback deletes them together with the handler.
  auto* about = new AboutInfo{std::string(identity.product_name), std::string(identity.version),
                             std::string(identity.bundle_id)};
  add_action(G_ACTION_MAP(app), "about", G_CALLBACK(on_about), about,
             [](gpointer data, GClosure*) { delete static_cast<AboutInfo*>(data); });
  add_action(G_ACTION_MAP(app), "hide", G_CALLBACK(on_hide), app);
  add_action(G_ACTION_MAP(app), "quit", G_CALLBACK(on_quit), app);

  // Shortcuts for "win." actions take effect only in windows that have those actions.
  for (const Accel& accel : kAccels) gtk_application_set_accels_for_action(app, accel.action, accel.keys);

  g_autoptr(GMenuModel) bar = build_menu_bar(identity);
  gtk_application_set_menubar(app, bar);
}

void add_window_actions(GtkApplicationWindow* window, WebKitWebView* view) {
  GActionMap* map = G_ACTION_MAP(window);
  for (const Edit& edit : kEdits) {
    g_autoptr(GSimpleAction) action = g_simple_action_new(edit.action, nullptr);
    // Connecting with g_signal_connect_object ties the handler to the view, so it is disconnected
    // when the view is finalized instead of calling into a freed view.
    g_signal_connect_object(action, "activate", G_CALLBACK(on_edit), view, GConnectFlags{});
    g_action_map_add_action(map, G_ACTION(action));
  }

  add_action(map, "close", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer w) { gtk_window_close(GTK_WINDOW(w)); }),
             window);
  add_action(map, "minimize",
             G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer w) { gtk_window_minimize(GTK_WINDOW(w)); }), window);
  // Zoom toggles maximization, using the window's current state to pick the direction.
  add_action(map, "zoom", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer w) {
               GtkWindow* win = GTK_WINDOW(w);
               if (gtk_window_is_maximized(win))
                 gtk_window_unmaximize(win);
               else
                 gtk_window_maximize(win);
             }),
             window);
  // Full Screen likewise switches between full-screen and windowed based on the current state.
  add_action(map, "fullscreen", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer w) {
               GtkWindow* win = GTK_WINDOW(w);
               if (gtk_window_is_fullscreen(win))
                 gtk_window_unfullscreen(win);
               else
                 gtk_window_fullscreen(win);
             }),
             window);
}

}  // namespace quorvel
