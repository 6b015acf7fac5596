/*
 * Carries bridge requests from the page to the host and answers them through the reply WebKit
 * hands over. on_window_created registers the message handler and injects the page script for the
 * app origin only, then tracks committed loads. handle parses each request, refuses pages outside
 * the app origin and dispatches the rest against the capabilities. Answers known at once go
 * straight back; service calls go to run_service. run_service picks the handler, runs it on the
 * task pool and posts finish to the main thread. finish applies listen and unlisten to the
 * registry, and emit evaluates callback scripts for the current listeners.
 */
#include "platform/bridge_transport.h"

#include "core/capabilities.h"
#include "core/command_dispatch.h"
#include "platform/app.h"
#include "platform/bridge_page_script.h"
#include "platform/task_pool.h"

namespace quorvel {

// What a service request keeps while it runs on the pool: the reply (answered
// once, on the main thread) and the context its value is made in.
struct BridgeTransport::Pending {
  std::string command;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  // The value of page_load_ when the request arrived; finish compares it to tell whether the
  // sending document was replaced.
  unsigned page_load;

  // Takes its own references on the reply and the context and releases them in the destructor;
  // copying is deleted so no reference is released twice.
  Pending(std::string cmd, WebKitScriptMessageReply* r, JSCContext* c, unsigned load)
      : command(std::move(cmd)), reply(webkit_script_message_reply_ref(r)),
        context(JSC_CONTEXT(g_object_ref(c))), page_load(load) {}
  ~Pending() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
};

namespace {

// An error rejects the page's invoke, which wraps the message in a HostError; a value is sent as a
// JSON string that invoke parses.
void answer(WebKitScriptMessageReply* reply, JSCContext* context, const BridgeAnswer& result) {
  if (const auto* error = std::get_if<BridgeError>(&result)) {
    webkit_script_message_reply_return_error_message(reply, error->text.c_str());
    return;
  }
  // The result travels as JSON text; the page side parses it.
  const std::string text = to_script_json(std::get<nlohmann::json>(result));
  g_autoptr(JSCValue) value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
}

std::string message_text(JSCValue* value) {
  if (jsc_value_is_string(value)) {
    g_autofree char* text = jsc_value_to_string(value);
    // A null conversion becomes an empty string, and parse_request then decides what that means.
    return text ? text : "";
  }
  // Something other than our page-side half posted: let the parser judge it.
  g_autofree char* json = jsc_value_to_json(value, 0);
  return json ? json : "";
}

}  // namespace

void BridgeTransport::add_service_command(std::string command, ServiceHandler handler) {
  handlers_.emplace(std::move(command), std::move(handler));
}

std::optional<std::string> BridgeTransport::on_window_created(App& app, MainWindow& window) {
  view_ = window.web_view();
  app_origin_ = std::string(app.config().app_origin);
  window_label_ = std::string(app.config().window.label);
  WebKitUserContentManager* content = window.content_manager();

  // The error text returned here ends start-up.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandlerName,
                                                                              nullptr)) {
    return "cannot register the host bridge's message handler";
  }
  // The detailed signal name limits on_message to messages posted to this handler.
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this);

  // Only the app's own pages get the page-side half.
  const std::string allowed = app_origin_ + "/*";
  // WebKit reads the allow list up to its nullptr end; the pattern matches every path under the
  // app origin.
  const char* allow_list[] = {allowed.c_str(), nullptr};
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(kBridgePageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);

  // Clearing view_ makes handle refuse every later request and makes emit send nothing.
  g_signal_connect(view_, "destroy", G_CALLBACK(+[](WebKitWebView*, BridgeTransport* self) { self->view_ = nullptr; }),
                   this);

  // Page listeners belong to the page load: a new document starts with none.
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, BridgeTransport* self) {
                     // On commit the old document's listeners are dropped and the counter moves
                     // on, so a listen or unlisten still running for the old page fails in finish.
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       self->listeners_.clear();
                       ++self->page_load_;
                     }
                   }),
                   this);
  return std::nullopt;
}

gboolean BridgeTransport::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     BridgeTransport* self) {
  self->handle(value, reply);
  // handle answers the reply either directly or, through run_service, later from the main thread.
  return TRUE;
}

void BridgeTransport::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The answer's string is made in the same JS context as the message.
  JSCContext* context = jsc_value_get_context(value);
  auto parsed = parse_request(message_text(value));
  if (auto* error = std::get_if<BridgeError>(&parsed)) {
    answer(reply, context, *error);
    return;
  }
  auto& request = std::get<BridgeRequest>(parsed);

  // Another site shown in the view gets none of the window's commands.
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  // A null URI, meaning no view or nothing loaded, is refused like a foreign page.
  if (!uri || !is_local_page(uri, app_origin_)) {
    answer(reply, context, BridgeError{"Command " + request.command + " not allowed by ACL"});
    return;
  }

  // dispatch either settles the request now with an answer or hands back a ServiceCall to run.
  Dispatch routed = dispatch(host_capabilities(), window_label_, std::move(request));
  if (auto* now = std::get_if<BridgeAnswer>(&routed)) {
    answer(reply, context, *now);
    return;
  }
  auto& call = std::get<ServiceCall>(routed);
  run_service(std::move(call.command), std::move(call.args), context, reply);
}

void BridgeTransport::run_service(std::string command, nlohmann::json args, JSCContext* context,
                                  WebKitScriptMessageReply* reply) {
  // If no handler is found below, pending is destroyed on return and releases its references; the
  // reply is answered through the caller's pointer.
  auto pending = std::make_shared<Pending>(command, reply, context, page_load_);
  ServiceHandler handler;
  if (command == "listen") {
    // The pool only checks the arguments and echoes them back; the registry change itself waits
    // for finish on the main thread.
    handler = [](const nlohmann::json& a) -> BridgeAnswer {
      auto read = read_listen_args(a);
      if (auto* error = std::get_if<BridgeError>(&read)) return *error;
      const auto& listen = std::get<ListenArgs>(read);
      return nlohmann::json{{"event", listen.event}, {"handler", listen.handler}};
    };
  } else if (command == "unlisten") {
    handler = [](const nlohmann::json& a) -> BridgeAnswer {
      auto read = read_unlisten_args(a);
      if (auto* error = std::get_if<BridgeError>(&read)) return *error;
      const auto& unlisten = std::get<UnlistenArgs>(read);
      return nlohmann::json{{"event", unlisten.event}, {"id", unlisten.id}};
    };
  } else if (auto it = handlers_.find(command); it != handlers_.end()) {
    // The handler is copied, so the job does not reach into handlers_ from the pool.
    handler = it->second;
  } else {
    // Granted but not offered by this host.
    answer(reply, context, BridgeError{"Command " + command + " not found"});
    return;
  }

  // The pending request is handed on, never shared with the worker: the
  // reply and the context must be released on the main thread.
  const bool queued = task_pool::run([this, pending = std::move(pending), handler = std::move(handler),
                                      args = std::move(args)]() mutable {
    // This runs on a pool thread.
    BridgeAnswer result = handler(args);
    task_pool::post_to_main([this, pending = std::move(pending), result = std::move(result)]() mutable {
      finish(*pending, std::move(result));
    });
  });
  // A refused job is destroyed without running, which releases pending; the page still gets an
  // answer here.
  if (!queued) answer(reply, context, BridgeError{"Command " + command + " could not be started"});
}

void BridgeTransport::finish(Pending& pending, BridgeAnswer result) {
  // The listener registry is touched only here, on the main thread, so it
  // needs no lock; the pool did the argument checks.
  if (auto* checked = std::get_if<nlohmann::json>(&result);
      checked && (pending.command == "listen" || pending.command == "unlisten")) {
    // The counter moved since the request arrived, so the document that sent it is gone and its
    // listener change is refused.
    if (pending.page_load != page_load_) {
      result = BridgeError{"The page that sent `" + pending.command + "` has been replaced"};
    } else if (pending.command == "listen") {
      // The result of add becomes the answer to listen.
      result = nlohmann::json(listeners_.add((*checked)["event"].get<std::string>(),
                                             (*checked)["handler"].get<std::uint32_t>()));
    } else {
      listeners_.remove((*checked)["event"].get<std::string>(), (*checked)["id"].get<std::uint32_t>());
      // unlisten answers null once the listener is removed.
      result = nlohmann::json(nullptr);
    }
  }
  // Error answers, and answers from every other command, pass through unchanged.
  answer(pending.reply, pending.context, result);
}

void BridgeTransport::emit(const std::string& event, const nlohmann::json& payload) {
  if (!view_) return;
  for (const auto& listener : listeners_.of(event)) {
    const std::string script = callback_script(listener.handler, event_message(event, listener.id, payload));
    // Fire and forget: a length of -1 means the script is read to its NUL, and the result is
    // ignored.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace quorvel
