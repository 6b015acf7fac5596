/*
 * Turns the system's requests to open `quorvel:` links into page events and keeps the latest set
 * for later reads. The constructor adds G_APPLICATION_HANDLES_OPEN and registers get_current on
 * the bridge. on_startup connects "open", which collects the URIs of the files and passes them to
 * receive. receive normalises the links, emits them to the current listeners and then stores them
 * for get_current.
 */
#include "platform/deep_link_receiver.h"

#include "platform/app.h"

namespace quorvel {

DeepLinkReceiver::DeepLinkReceiver(App& app, BridgeTransport& bridge) : bridge_(bridge) {
  // Must be set before the application registers on the bus.
  GApplication* gapp = G_APPLICATION(app.gtk_app());
  g_application_set_flags(gapp, static_cast<GApplicationFlags>(g_application_get_flags(gapp) |
                                                               G_APPLICATION_HANDLES_OPEN));
  bridge.add_service_command("get_current", [this](const nlohmann::json&) -> BridgeAnswer {
    auto links = latest_.current();
    // get_current answers null when no links are stored.
    return links ? nlohmann::json(*links) : nlohmann::json(nullptr);
  });
}

void DeepLinkReceiver::on_startup(App& app) {
  g_signal_connect(app.gtk_app(), "open",
                   G_CALLBACK(+[](GApplication* gapp, GFile** files, gint count, gchar*, DeepLinkReceiver* self) {
                     std::vector<std::string> links;
                     for (gint i = 0; i < count; ++i) {
                       g_autofree char* uri = g_file_get_uri(files[i]);
                       // A file with no URI is skipped, so the event can hold fewer links than
                       // count.
                       if (uri) links.emplace_back(uri);
                     }
                     self->receive(links);
                     // The window already exists (it is made at start-up);
                     // "open" only has to bring it forward.
                     GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(gapp));
                     if (window) gtk_window_present(window);
                   }),
                   this);
}

void DeepLinkReceiver::receive(const std::vector<std::string>& links) {
  std::vector<std::string> urls = normalise_deep_links(links);
  // Listeners present now get the event; a page that subscribes later reads the same list through
  // get_current.
  bridge_.emit(kDeepLinkEvent, urls);
  latest_.replace(std::move(urls));
}

}  // namespace quorvel
