#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/api_error.hpp"
#include "http/http_types.hpp"

namespace quorvel::devbackend {

// JSON text of any value. Strings that came from the wire may hold invalid
// UTF-8; they are written with replacement characters instead of throwing.
std::string to_json_text(const nlohmann::json& value);

void respond_json(Response& res, int status, const nlohmann::json& body);
void respond_html(Response& res, int status, const std::string& html);
void respond_redirect(Response& res, const std::string& location);
void respond_no_content(Response& res);

// The one error renderer: every failure the server answers goes through it.
void respond_error(const Request& req, Response& res, const ApiError& error);

// The error body in the shape the client reads. Authentication errors come
// in two formats: with a request API version of 2024-01-01 or later
// `{"code": "<error_code>", "message": ...}`, before it
// `{"code": <status>, "error_code": "<error_code>", "msg": ...}`.
nlohmann::json error_body(const ApiError& error, bool dated_api_version);

// The request's X-Supabase-Api-Version when it names a date on or after
// 2024-01-01 (the one dated version this server speaks); none otherwise.
bool has_dated_api_version(const Request& req);
bool is_dated_api_version(const std::string& header_value);

inline constexpr const char* kApiVersionHeader = "X-Supabase-Api-Version";
inline constexpr const char* kApiVersion = "2024-01-01";

}  // namespace quorvel::devbackend
