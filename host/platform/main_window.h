#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/host_config.h"

namespace quorvel {

// Construction-time choices for the web view. The shipped host keeps the
// defaults; the test variant turns automation on.
struct ViewOptions {
  bool controlled_by_automation = false;
  bool developer_tools = false;
  bool ephemeral_storage = false;
};

// The window `main` and its web view. The GTK window owns this object: it is
// freed when the window is destroyed.
class MainWindow {
 public:
  static MainWindow* create(GtkApplication* app, const HostConfig& config, WebKitWebContext* context,
                            WebKitNetworkSession* session, const ViewOptions& options);

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* web_view() const { return view_; }
  WebKitUserContentManager* content_manager() const { return webkit_web_view_get_user_content_manager(view_); }

  void load_root_page();
  void present() { gtk_window_present(window()); }

 private:
  MainWindow() = default;

  GtkApplicationWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string root_page_url_;
};

}  // namespace quorvel
