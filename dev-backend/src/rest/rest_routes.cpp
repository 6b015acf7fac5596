/*
 * Serves the table interface over HTTP. Each request matched by the route is resolved to a
 * Principal, copied into a TableRequest and answered by serveTable on a TableStore inside the
 * database's read callback. A RestError from either step is converted by toApiError and sent in
 * the REST error style.
 */
#include "rest/rest_routes.hpp"

#include "http/responses.hpp"
#include "rest/table_service.hpp"

namespace quorvel::devbackend::rest {
namespace {

// Returns nullopt when the header is absent, so an absent profile header stays distinct from an
// empty one.
std::optional<std::string> header(const Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

std::string rawQueryOf(const Request& req) {
  auto mark = req.target.find('?');
  return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

void serve(AppContext& context, const Request& req, Response& res) {
  auto principal = tablePrincipal(context.guard, req);
  if (auto* e = std::get_if<RestError>(&principal)) return respond_error(req, res, toApiError(*e));

  TableRequest request;
  request.method = req.method;
  request.table = req.matches[1];
  request.rawQuery = rawQueryOf(req);
  request.body = req.body;
  request.acceptProfile = header(req, "Accept-Profile");
  request.contentProfile = header(req, "Content-Profile");
  request.accept = req.get_header_value("Accept");
  request.prefer = req.get_header_value("Prefer");
  request.principal = std::get<Principal>(principal);

  // The store runs its own transactions; read() only takes the connection's lock.
  auto answer = context.db.read([&](SQLite::Database& db) {
    TableStore store(db);
    return serveTable(store, request);
  });
  if (auto* e = std::get_if<RestError>(&answer)) return respond_error(req, res, toApiError(*e));
  auto& ok = std::get<TableResponse>(answer);
  res.status = ok.status;
  for (const auto& [name, value] : ok.headers) res.set_header(name, value);
  // A 200 always gets a body and a content type, even when the body is empty; other statuses get
  // one only when the body is non-empty.
  if (!ok.body.empty() || ok.status == 200) res.set_content(ok.body, ok.contentType);
}

}  // namespace

ApiError toApiError(const RestError& error) {
  ApiError out;
  out.status = error.status;
  out.code = error.code;
  out.message = error.message;
  out.style = ErrorStyle::Rest;
  out.details = error.details.value_or("");
  out.hint = error.hint.value_or("");
  return out;
}

// No bearer token, or a verified caller that is not a user, means the anonymous role. A token that
// fails verification gives 401, with PGRST303 when the failure message mentions expiry and
// PGRST301 otherwise.
std::variant<Principal, RestError> tablePrincipal(const RequestGuard& guard, const Request& req) {
  const std::string authorization = req.get_header_value("Authorization");
  if (!bearer_token(authorization)) return Principal{};
  auto verified = guard.caller(authorization);
  if (!verified) {
    bool expired = verified.error().message.find("expired") != std::string::npos;
    return RestError{401, expired ? "PGRST303" : "PGRST301", expired ? "JWT expired" : "Invalid JWT", std::nullopt,
                     std::nullopt};
  }
  if (!verified->is_user()) return Principal{};
  return Principal{verified->user_id};
}

void registerRestRoutes(HttpServer& server, AppContext& context) {
  // The pattern captures one path segment, which serve reads as the table name. The handlers hold
  // context by reference, so it must outlive the server.
  const std::string pattern = "/rest/v1/([^/]+)";
  auto handler = [&context](const Request& req, Response& res) { serve(context, req, res); };
  server.get(pattern, handler);
  server.post(pattern, handler);
  server.patch(pattern, handler);
  server.del(pattern, handler);
}

}  // namespace quorvel::devbackend::rest
