/*
 * Serves the app-private scheme by computing each answer with answer_asset_request on the task
 * pool and finishing the WebKit request back on the main thread. register_app_scheme gives WebKit
 * a heap SchemeState holding the shared config, and WebKit frees it through the destroy callback.
 * on_scheme_request copies that config pointer into the pool job, so the job keeps the config
 * alive on its own. finish_request turns an AssetResponse into a WebKit response. If the pool
 * refuses the job, the request is answered at once on the calling thread.
 */
#include "platform/app_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "core/asset_lookup.h"
#include "platform/task_pool.h"

namespace quorvel {
namespace {

struct SchemeState {
  std::shared_ptr<const HostConfig> config;
};

void finish_request(WebKitURISchemeRequest* request, AssetResponse response) {
  // The body moves to the heap so the GBytes can wrap its storage without a copy; the free
  // function deletes the vector once the last reference to the bytes drops, which may be after
  // this function returns.
  auto* body = new std::vector<unsigned char>(std::move(response.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<unsigned char>*>(data); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  std::shared_ptr<const HostConfig> config = static_cast<SchemeState*>(data)->config;
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  // The pool job owns one reference until the answer is back on the main
  // thread; WebKit objects are only touched there.
  g_object_ref(request);
  // The capture moves uri into the closure as the closure is built, so uri is empty after this
  // line whether or not the job is queued.
  bool queued = task_pool::run([config, uri = std::move(uri), request] {
    // The response is held by a shared pointer, so copying the posted closure does not copy the
    // body.
    auto response = std::make_shared<AssetResponse>(answer_asset_request(config->assets, uri, config->app_origin));
    task_pool::post_to_main([request, response] {
      finish_request(request, std::move(*response));
      g_object_unref(request);
    });
  });
  // A refused job never runs, so the request is answered here and the reference taken above is
  // dropped; the URI is read again from the request because the local copy was moved away.
  if (!queued) {
    finish_request(request, answer_asset_request(config->assets, webkit_uri_scheme_request_get_uri(request),
                                                 config->app_origin));
    g_object_unref(request);
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const HostConfig> config) {
  const std::string scheme(kAppScheme);
  // WebKit owns state from here and deletes it through the callback below.
  auto* state = new SchemeState{std::move(config)};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, state,
                                         [](gpointer data) { delete static_cast<SchemeState*>(data); });
  // A secure context gives the page crypto.subtle; CORS lets the module
  // script and the stylesheet load with their `crossorigin` attribute.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quorvel
