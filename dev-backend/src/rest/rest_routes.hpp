#pragma once
// /rest/v1/<table>: the HTTP side of the table interface.
#include "app/app_context.hpp"
#include "http/server.hpp"
#include "rest/policy.hpp"
#include "rest/rest_error.hpp"

namespace quorvel::devbackend::rest {

void registerRestRoutes(HttpServer& server, AppContext& context);

// Who a table request acts as: a user's token gives that user; the API keys
// and a request without a bearer token act as the anonymous role. A token
// that isn't valid is refused as the table service refuses it.
std::variant<Principal, RestError> tablePrincipal(const RequestGuard& guard, const Request& req);

ApiError toApiError(const RestError& error);

}  // namespace quorvel::devbackend::rest
