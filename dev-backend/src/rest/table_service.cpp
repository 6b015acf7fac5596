/*
 * Answers one TableRequest by running checks in a fixed order: method, schema profile, table name,
 * Accept shape, then query parsing and planning. After that it either reads through TableStore or
 * parses the body and writes. The ReadPlan built from the query string selects the rows to read
 * and the rows a PATCH or DELETE targets, and it also shapes any rows returned. Failures come back
 * as RestError values rather than exceptions. Success gives a TableResponse with status, content
 * type, optional body and a Content-Range header.
 */
#include "rest/table_service.hpp"

#include "rest/query_parser.hpp"
#include "rest/read_plan.hpp"
#include "rest/row_input.hpp"

namespace quorvel::devbackend::rest {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kObject = "application/vnd.pgrst.object+json; charset=utf-8";

// Splits on commas and trims spaces, so "count=exact, return=representation" matches while
// "return=representation-x" does not. Allowing start to equal size lets an empty trailing part be
// checked.
bool hasToken(const std::string& header, std::string_view token) {
  std::size_t start = 0;
  while (start <= header.size()) {
    auto comma = header.find(',', start);
    auto part = std::string_view(header).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part == token) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// Which answer shape the Accept header asks for: one object, rows, or
// something this service can't give.
enum class Shape { Rows, Object, Unsupported };

// The object type wins, so an Accept listing both it and application/json yields one object. An
// empty Accept means rows.
Shape shapeFor(const std::string& accept) {
  if (accept.find("application/vnd.pgrst.object") != std::string::npos) return Shape::Object;
  if (accept.empty() || accept.find("application/json") != std::string::npos ||
      accept.find("*/*") != std::string::npos || accept.find("application/*") != std::string::npos)
    return Shape::Rows;
  return Shape::Unsupported;
}

TableResponse answer(int status, const nlohmann::ordered_json& rows, bool object, std::size_t count, bool withBody) {
  TableResponse r;
  r.status = status;
  r.contentType = object ? kObject : kJson;
  if (withBody) r.body = object ? rows.at(0).dump() : rows.dump();
  r.headers.emplace_back("Content-Range", count == 0 ? "*/*" : "0-" + std::to_string(count - 1) + "/*");
  return r;
}

}  // namespace

std::variant<TableResponse, RestError> serveTable(TableStore& store, const TableRequest& request) {
  const bool reading = request.method == "GET" || request.method == "HEAD";
  const bool writing = request.method == "POST" || request.method == "PATCH" || request.method == "DELETE";
  if (!reading && !writing)
    return RestError{405, "PGRST117", "Unsupported HTTP method: " + request.method, std::nullopt, std::nullopt};

  // Reads check Accept-Profile and writes check Content-Profile. Only an absent profile or
  // "public" passes.
  const auto& profile = reading ? request.acceptProfile : request.contentProfile;
  if (profile && *profile != "public") return invalidSchema(*profile);

  const Table* table = findTable(request.table);
  if (!table) return unknownTable(request.table);

  Shape shape = shapeFor(request.accept);
  if (shape == Shape::Unsupported)
    return RestError{406, "PGRST107", "None of these media types are available: " + request.accept, std::nullopt,
                     std::nullopt};
  const bool object = shape == Shape::Object;

  auto parsed = parseQuery(request.rawQuery);
  if (auto* e = std::get_if<RestError>(&parsed)) return *e;
  // Writes plan the query too: its filters, limit and offset choose the rows a PATCH or DELETE
  // touches.
  auto planned = planQuery(*table, std::get<Query>(parsed));
  if (auto* e = std::get_if<RestError>(&planned)) return *e;
  const ReadPlan& plan = std::get<ReadPlan>(planned);

  if (reading) {
    auto rows = store.read(plan, request.principal);
    if (auto* e = std::get_if<RestError>(&rows)) return *e;
    auto& list = std::get<nlohmann::ordered_json>(rows);
    // An object answer needs exactly one row, so both zero rows and several rows are refused.
    if (object && list.size() != 1) return notSingular(list.size());
    return answer(200, list, object, list.size(), request.method == "GET");
  }

  const bool representation = hasToken(request.prefer, "return=representation");
  std::variant<WriteResult, RestError> written;
  int status = 204;
  if (request.method == "POST") {
    auto rows = rowsFromBody(*table, request.body);
    if (auto* e = std::get_if<RestError>(&rows)) return *e;
    // The plan goes to insert only when rows must be returned, so the store can read the new rows
    // back with the query's select.
    written = store.insert(*table, std::get<std::vector<RowValues>>(rows), request.principal,
                           representation ? &plan : nullptr, object);
    status = 201;
  } else if (request.method == "PATCH") {
    auto changes = changesFromBody(*table, request.body);
    if (auto* e = std::get_if<RestError>(&changes)) return *e;
    written = store.update(plan, std::get<RowValues>(changes), request.principal, representation, object);
  } else {
    written = store.remove(plan, request.principal, representation, object);
  }
  if (auto* e = std::get_if<RestError>(&written)) return *e;
  auto& result = std::get<WriteResult>(written);
  if (!representation) {
    TableResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Range", "*/*");
    return r;
  }
  if (object && result.rows.size() != 1) return notSingular(result.rows.size());
  // A PATCH or DELETE that returns rows answers 200 instead of 204, while POST keeps 201.
  return answer(status == 204 ? 200 : status, result.rows, object, result.rows.size(), true);
}

}  // namespace quorvel::devbackend::rest
