// Feeds arbitrary bytes to the table query parser as a raw query string and
// checks the parts against every table: nothing may crash, hang or leak, and
// whatever parses must resolve to schema names or a clean error.
#include "http/url.hpp"
#include "rest/query_parser.hpp"
#include "rest/read_plan.hpp"
#include "rest/schema.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quorvel::devbackend::rest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  auto parsed = parseQuery(raw);
  if (auto* query = std::get_if<Query>(&parsed)) {
    for (const auto& table : allTables()) {
      auto plan = planQuery(table, *query);
      if (auto* p = std::get_if<ReadPlan>(&plan)) {
        for (const auto& out : p->outputs)
          if (!out.column && !out.embed) std::abort();
      } else if (std::get<RestError>(plan).code.empty()) {
        std::abort();
      }
    }
  } else if (std::get<RestError>(parsed).status != 400) {
    std::abort();
  }
  // The select and order parsers also see the decoded text directly.
  std::string decoded = quorvel::devbackend::percent_decode(raw, true);
  (void)parseSelect(decoded);
  (void)parseOrder(decoded);
  return 0;
}
