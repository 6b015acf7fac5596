#pragma once

#include "http/http_types.hpp"

namespace quorvel::devbackend {

// Cross-origin headers as the hosted gateway sends them: any origin, and a
// preflight that echoes the requested headers. The UI runs on an
// app-private scheme, and WebKit does not let "*" stand for Authorization
// in Access-Control-Allow-Headers, hence the echo.
void add_cors_headers(Response& res);
void answer_preflight(const Request& req, Response& res);

inline constexpr const char* kAllowedMethods = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS";

}  // namespace quorvel::devbackend
