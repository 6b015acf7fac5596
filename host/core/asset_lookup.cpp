/*
 * Serves files of the app-private scheme from a compressed asset table. answer_asset_request()
 * cuts the path from the URL. lookup_asset() then tries the exact key and its page fallbacks in
 * turn, decoding the first entry that decompresses. The result becomes a 200 with its content type
 * or a 500 plain-text error, and either way the response carries one header allowing the given
 * origin.
 */
#include "core/asset_lookup.h"

#include "core/brotli_decode.h"
#include "core/content_type.h"
#include "core/percent_decode.h"
#include "core/utf8.h"

namespace quorvel {
namespace {

std::optional<std::vector<unsigned char>> decode_entry(const AssetTable& table, const std::string& key) {
  const AssetEntry* entry = table.find(key);
  // A missing key and a failed decode both give nullopt, and the caller moves on to the next
  // candidate in either case.
  if (!entry) return std::nullopt;
  return brotli_decode(entry->compressed, entry->plain_size);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string_view request_path_of_url(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return url;
  auto path_start = url.find('/', scheme_end + 3);
  return path_start == std::string_view::npos ? std::string_view{} : url.substr(path_start);
}

AssetLookupResult lookup_asset(const AssetTable& table, std::string_view request_path, const DebugLog& log) {
  std::string_view trimmed = request_path;
  // Only one trailing slash is dropped: "/docs/" becomes "docs", whose candidates are "/docs",
  // "/docs.html" and then "/docs/index.html".
  if (ends_with(trimmed, "/")) trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  const std::string requested_key = "/" + path;
  const std::string candidates[] = {requested_key, requested_key + ".html", requested_key + "/index.html",
                                    "/index.html"};
  for (std::size_t i = 0; i < std::size(candidates); ++i) {
    const std::string& key = candidates[i];
    // Each fallback is logged before it is tried and uses the decoded path, so "/gone" logs three
    // lines, the last naming /index.html.
    if (i > 0 && log) log(path + " not found; fallback to " + key);
    auto bytes = decode_entry(table, key);
    if (!bytes) continue;
    if (ends_with(key, ".html")) {
      // Pages are text: ill-formed UTF-8 is replaced, nothing else changes.
      std::string text = to_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      bytes->assign(text.begin(), text.end());
    }
    // The type is judged from the requested path, not the matched key, and the call is told
    // whether a fallback served it.
    std::string type = content_type_for(path, *bytes, /*found_by_fallback=*/i > 0);
    return {Asset{std::move(*bytes), std::move(type)}, {}};
  }
  // The message names the path as received, before trimming and decoding.
  return {std::nullopt, "asset not found: " + std::string(request_path)};
}

AssetResponse answer_asset_request(const AssetTable& table, std::string_view url, std::string_view origin,
                                   const DebugLog& log) {
  AssetResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  auto result = lookup_asset(table, request_path_of_url(url), log);
  if (result.asset) {
    response.status = 200;
    response.content_type = std::move(result.asset->content_type);
    response.body = std::move(result.asset->bytes);
  } else {
    response.status = 500;
    response.content_type = "text/plain";
    response.body.assign(result.error.begin(), result.error.end());
  }
  return response;
}

}  // namespace quorvel
