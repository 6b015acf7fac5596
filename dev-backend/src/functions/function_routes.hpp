#pragma once
// /functions/v1/<name>: the one function, `ai-chat`.
#include "app/app_context.hpp"
#include "functions/responder.hpp"
#include "http/server.hpp"

#include <memory>

namespace quorvel::devbackend::functions {

void registerFunctionRoutes(HttpServer& server, AppContext& context, std::shared_ptr<Responder> responder);

}  // namespace quorvel::devbackend::functions
