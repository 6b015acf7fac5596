#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel {

// One file of the UI build, Brotli-compressed. `plain_size` lets a request
// decode straight into a buffer of the right size and check the result.
struct AssetEntry {
  std::string_view path;        // with a leading "/", e.g. "/index.html"
  std::string_view compressed;  // raw Brotli stream (binary, not text)
  std::size_t plain_size = 0;
};

// Defined by the source that the asset packer generates; every host binary
// links exactly one such bundle.
std::span<const AssetEntry> embedded_bundle();

// Read-only index over a bundle: exact, case-sensitive matches on the path.
class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const AssetEntry> entries);

  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return sorted_; }

 private:
  std::vector<AssetEntry> sorted_;
};

}  // namespace quorvel
