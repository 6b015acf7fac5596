#pragma once

#include "http/server.hpp"
#include "services/auth_service.hpp"

namespace quorvel::devbackend {

// JSON endpoints under /auth/v1.
void register_auth_routes(HttpServer& server, AuthService& auth, bool autoconfirm);
// Pages a browser opens: the provider consent page, the confirmation link,
// and the website's callback page.
void register_auth_pages(HttpServer& server, AuthService& auth);
// /_dev/ endpoints: the mail outbox and automatic provider approval.
void register_dev_auth_routes(HttpServer& server, AuthService& auth);

}  // namespace quorvel::devbackend
