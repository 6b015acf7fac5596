#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "core/host_config.h"

namespace quorvel {

// Serves the embedded bundle on the app-private scheme of `context`. Each
// request is answered exactly once, from the task pool, with the response
// posted back to the main thread.
void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const HostConfig> config);

}  // namespace quorvel
