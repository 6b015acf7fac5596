#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

// Decodes a whole Brotli stream into a fresh buffer. Fails (nullopt) on a
// corrupt stream or when the result is not exactly `plain_size` bytes, so a
// damaged table entry can never be served as a truncated file.
std::optional<std::vector<unsigned char>> brotli_decode(std::string_view compressed, std::size_t plain_size);

}  // namespace quorvel
