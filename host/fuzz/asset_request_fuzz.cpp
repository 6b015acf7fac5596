// libFuzzer target for the app-private scheme's answer to any request URL a
// page can make. Besides not crashing: every answer carries the origin
// header; with the root page present every answer is a 200 with a known
// content type; decoded paths and repaired text are valid UTF-8 (repairing
// them again changes nothing).

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/asset_lookup.h"
#include "core/host_config.h"
#include "core/percent_decode.h"
#include "core/utf8.h"

namespace {

using namespace std::string_view_literals;

// Brotli streams of tiny files, made once with the packer's encoder.
const quorvel::AssetEntry kEntries[] = {
    {"/index.html",
     "\x1b\x19\x00\xf8\x8d\x93\x54\xfd\xf6\xa8\x7d\xde\xe0\xe8\x14\x8f\x5c\xc9\x22\x4c\x61\xb0\xcc\x28\xea\x07"sv, 26},
    {"/app.js", "\x0b\x09\x80\x65\x78\x70\x6f\x72\x74\x20\x63\x6f\x6e\x73\x74\x20\x61\x20\x3d\x20\x31\x3b\x03"sv, 19},
    {"/docs/index.html", "\x0b\x08\x80\x3c\x68\x74\x6d\x6c\x3e\x64\x6f\x63\x73\x3c\x2f\x68\x74\x6d\x6c\x3e\x03"sv, 17},
    {"/icon.svg", "\x8b\x02\x80\x3c\x73\x76\x67\x2f\x3e\x03"sv, 6},
    {"/broken.css", "\x8b\x02\x80\x3c"sv, 6},
};

const quorvel::AssetTable& table() {
  static const quorvel::AssetTable t(kEntries);
  return t;
}

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::set<std::string> kTypes{"text/html", "text/javascript", "text/css", "image/svg+xml",
                                            "image/png",  "application/json", "font/woff", "font/woff2"};

  for (std::string url : {std::string(text), std::string(quorvel::kAppOrigin) + "/" + std::string(text)}) {
    auto response = quorvel::answer_asset_request(table(), url, quorvel::kAppOrigin);
    require(response.headers.size() == 1 && response.headers[0].second == quorvel::kAppOrigin);
    require(response.status == 200 && !response.body.empty());
    require(kTypes.count(response.content_type) == 1);
  }

  std::string decoded = quorvel::percent_decode(text);
  require(quorvel::to_valid_utf8(decoded) == decoded);
  std::string repaired = quorvel::to_valid_utf8(text);
  require(quorvel::to_valid_utf8(repaired) == repaired);
  require(repaired.size() <= text.size() * 3);
  return 0;
}
