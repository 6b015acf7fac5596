#pragma once
// One table request as the client sends it, answered the way the hosted
// table service answers: generic over every table of the schema.
#include "rest/policy.hpp"
#include "rest/rest_error.hpp"
#include "rest/table_store.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel::devbackend::rest {

struct TableRequest {
  std::string method;  // GET, HEAD, POST, PATCH or DELETE
  std::string table;
  std::string rawQuery;  // still form-encoded, without the "?"
  std::string body;
  std::optional<std::string> acceptProfile;
  std::optional<std::string> contentProfile;
  std::string accept;
  std::string prefer;
  Principal principal;
};

struct TableResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

std::variant<TableResponse, RestError> serveTable(TableStore& store, const TableRequest& request);

}  // namespace quorvel::devbackend::rest
