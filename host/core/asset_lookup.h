#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/asset_table.h"

namespace quorvel {

struct Asset {
  std::vector<unsigned char> bytes;  // a fresh buffer owned by this request
  std::string content_type;
};

struct AssetLookupResult {
  std::optional<Asset> asset;  // set when found
  std::string error;           // "asset not found: <path>" otherwise
};

// Receives one line per fallback step; the host passes none.
using DebugLog = std::function<void(std::string_view)>;

// Finds the file for a request path (already cut from its URL), falling
// back to "<path>.html", "<path>/index.html" and the root page in turn, and
// decodes it into a fresh buffer.
AssetLookupResult lookup_asset(const AssetTable& table, std::string_view request_path, const DebugLog& log = {});

// The path part of an app-scheme URL: query and fragment cut off, scheme and
// host removed; "" for the bare origin.
std::string_view request_path_of_url(std::string_view url);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<unsigned char> body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The complete answer to one request of the app-private scheme.
AssetResponse answer_asset_request(const AssetTable& table, std::string_view url, std::string_view origin,
                                   const DebugLog& log = {});

}  // namespace quorvel
