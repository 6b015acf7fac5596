#include "platform/app_icon.h"

#include <gtk/gtk.h>

#include <string>

// From the generated resource source. Referencing it also keeps that object
// file, and with it the resource's self-registration, from being dropped by
// the static-library link.
GResource* quorvel_icons_get_resource();

namespace quorvel {

void install_app_icon(std::string_view bundle_id) {
  static const std::string name(bundle_id);
  // Registered when the program loads; this only makes sure it is linked in.
  if (!quorvel_icons_get_resource()) return;
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  gtk_icon_theme_add_resource_path(theme, "/com/quorvel/desktop/icons");
  gtk_window_set_default_icon_name(name.c_str());
}

}  // namespace quorvel
