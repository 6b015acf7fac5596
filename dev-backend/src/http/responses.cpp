/*
 * Builds every answer the server sends: JSON, HTML, redirects, empty replies and errors.
 * respond_error picks the error shape from the ApiError's style and, for Auth errors only, from
 * whether the request carries a dated API version. error_body renders that shape, and respond_json
 * writes it through to_json_text, which replaces invalid UTF-8 instead of throwing. When the dated
 * shape is used, the version is echoed in the reply header so the client can tell which shape it
 * got.
 */
#include "http/responses.hpp"

#include <cctype>

namespace quorvel::devbackend {

std::string to_json_text(const nlohmann::json& value) {
  // Indent -1 gives compact one-line output, ensure_ascii false keeps non-ASCII text as UTF-8, and
  // the replace handler swaps invalid bytes for U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void respond_json(Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(to_json_text(body), "application/json");
}

void respond_html(Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(html, "text/html; charset=utf-8");
}

void respond_redirect(Response& res, const std::string& location) {
  res.status = 302;
  res.set_header("Location", location);
  // No body is set; the client follows Location, and no-store keeps the browser from reusing this
  // redirect on a later visit.
  res.set_header("Cache-Control", "no-store");
}

void respond_no_content(Response& res) {
  res.status = 204;
  // A handler may already have set a body, and a 204 must carry none.
  res.body.clear();
}

bool is_dated_api_version(const std::string& v) {
  // YYYY-MM-DD; the fixed width lets dates compare as text.
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  }
  // The digit check above guarantees stoi cannot throw here. For example, "2024-13-01" passes the
  // shape check but fails the month range.
  int month = std::stoi(v.substr(5, 2));
  int day = std::stoi(v.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // Fixed width makes text order equal date order: "2024-06-30" >= "2024-01-01" holds and
  // "2023-12-31" does not. Day 31 is accepted for every month.
  return v >= kApiVersion;
}

bool has_dated_api_version(const Request& req) {
  return req.has_header(kApiVersionHeader) && is_dated_api_version(req.get_header_value(kApiVersionHeader));
}

nlohmann::json error_body(const ApiError& e, bool dated_api_version) {
  nlohmann::json body;
  switch (e.style) {
    case ErrorStyle::Gateway:
      body = {{"message", e.message}};
      break;
    case ErrorStyle::Rest:
      // Rest errors always carry all four keys; an empty details or hint becomes JSON null rather
      // than being left out.
      body = {{"code", e.code},
              {"details", e.details.empty() ? nlohmann::json(nullptr) : nlohmann::json(e.details)},
              {"hint", e.hint.empty() ? nlohmann::json(nullptr) : nlohmann::json(e.hint)},
              {"message", e.message}};
      break;
    case ErrorStyle::Auth:
      if (dated_api_version) {
        body = {{"code", e.code}, {"message", e.message}};
      } else {
        // The older shape puts the numeric HTTP status in "code" and the string code in
        // "error_code".
        body = {{"code", e.status}, {"error_code", e.code}, {"msg", e.message}};
      }
      break;
  }
  // Extra keys are merged last, so they override any key the style set; for example, an extra
  // "message" replaces e.message.
  if (e.extra.is_object()) {
    for (const auto& [key, value] : e.extra.items()) body[key] = value;
  }
  return body;
}

void respond_error(const Request& req, Response& res, const ApiError& error) {
  // Only Auth errors depend on the version header; every other style ignores it.
  const bool dated = error.style == ErrorStyle::Auth && has_dated_api_version(req);
  if (dated) res.set_header(kApiVersionHeader, kApiVersion);
  respond_json(res, error.status, error_body(error, dated));
}

}  // namespace quorvel::devbackend
