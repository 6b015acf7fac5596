/*
 * Keeps a sorted copy of the bundle's entries so that a path lookup is a binary search rather than
 * a linear scan.
 */
#include "core/asset_table.h"

#include <algorithm>

namespace quorvel {

AssetTable::AssetTable(std::span<const AssetEntry> entries) : sorted_(entries.begin(), entries.end()) {
  std::ranges::sort(sorted_, {}, &AssetEntry::path);
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  // The first entry whose path is not less than the key is either the exact match or a miss.
  auto it = std::ranges::lower_bound(sorted_, key, {}, &AssetEntry::path);
  if (it == sorted_.end() || it->path != key) return nullptr;
  return &*it;
}

}  // namespace quorvel
