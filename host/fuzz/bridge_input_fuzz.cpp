// libFuzzer target for everything a page or a link can hand the host as
// text: bridge requests (parsed and routed, services not run) and deep-link
// URLs. Besides not crashing, normalised URLs must be ASCII without control characters and a
// fixed point: parsing a normalised URL again gives it back unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/capabilities.h"
#include "core/command_dispatch.h"
#include "core/url_normalise.h"
#include "core/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto parsed = quorvel::parse_request(text);
  if (auto* request = std::get_if<quorvel::BridgeRequest>(&parsed)) {
    auto routed = quorvel::dispatch(quorvel::host_capabilities(), "main", *request);
    if (auto* call = std::get_if<quorvel::ServiceCall>(&routed); call && call->command == "open_url") {
      auto args = quorvel::read_open_url_args(call->args);
      if (auto* open = std::get_if<quorvel::OpenUrlArgs>(&args)) {
        (void)quorvel::check_open_url(quorvel::default_open_scopes(), open->url, open->program);
      }
    }
  }

  if (auto url = quorvel::normalise_url(text)) {
    for (const char c : *url) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) std::abort();
    }
    auto again = quorvel::normalise_url(*url);
    if (!again || *again != *url) std::abort();
  }
  return 0;
}
