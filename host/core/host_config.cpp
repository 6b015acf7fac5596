/*
 * Builds a HostConfig around an asset bundle and refuses bundles the window cannot use.
 */
#include "core/host_config.h"

#include <algorithm>

namespace quorvel {

std::string HostConfig::root_page_url() const {
  return std::string(app_origin) + "/" + std::string(window.content);
}

HostConfigResult build_host_config(std::span<const AssetEntry> bundle) {
  HostConfig config;
  config.assets = AssetTable(bundle);
  auto entries = config.assets.entries();
  // adjacent_find compares only neighbouring entries, in the order entries() returns them.
  auto duplicate = std::ranges::adjacent_find(entries, {}, &AssetEntry::path);
  if (duplicate != entries.end()) return {std::nullopt, "bundle holds " + std::string(duplicate->path) + " twice"};
  for (const AssetEntry& entry : entries)
    if (!entry.path.starts_with('/')) return {std::nullopt, "bundle path without leading /: " + std::string(entry.path)};
  // With the default window this key is "/index.html", the bundle-path form of window.content.
  std::string root_key = "/" + std::string(config.window.content);
  if (!config.assets.find(root_key)) return {std::nullopt, "bundle has no root page " + root_key};
  return {std::move(config), {}};
}

}  // namespace quorvel
