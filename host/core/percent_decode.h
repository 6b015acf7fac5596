#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Percent-decodes `s`; malformed escapes stay as they are and ill-formed
// UTF-8 in the result is replaced.
std::string percent_decode(std::string_view s);

}  // namespace quorvel
