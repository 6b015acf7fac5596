#include "platform/confirm_prompt.h"

#include "platform/app.h"

// GtkMessageDialog is deprecated from GTK 4.10 on; 4.8 has nothing else.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace quorvel {
namespace {

void answer(GtkDialog* dialog, int response, WebKitScriptDialog* script_dialog) {
  webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
  webkit_script_dialog_close(script_dialog);
  webkit_script_dialog_unref(script_dialog);
  gtk_window_destroy(GTK_WINDOW(dialog));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script_dialog, gpointer) {
  // Only confirmations are ours; alerts and prompts keep the view's own UI.
  if (webkit_script_dialog_get_dialog_type(script_dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;

  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr,
                                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                             webkit_script_dialog_get_message(script_dialog));
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // Closing the dialog any other way (Escape, the window manager) answers
  // with a response other than OK: false.
  g_signal_connect(dialog, "response", G_CALLBACK(answer), webkit_script_dialog_ref(script_dialog));
  gtk_window_present(GTK_WINDOW(dialog));
  // Enter confirms, as the default button promises, wherever focus landed.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  return TRUE;
}

}  // namespace

std::optional<std::string> ConfirmPrompt::on_window_created(App&, MainWindow& window) {
  g_signal_connect(window.web_view(), "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  return std::nullopt;
}

}  // namespace quorvel

G_GNUC_END_IGNORE_DEPRECATIONS
