#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Returns `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD
// (one replacement per maximal ill-formed subpart, as browsers decode).
std::string to_valid_utf8(std::string_view bytes);

}  // namespace quorvel
