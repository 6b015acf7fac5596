#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// Content type of a served file. `path` is the request path the type is
// judged by (its extension); `found_by_fallback` says the bytes are a page
// that stood in for a missing file, which is always HTML whatever the path.
std::string content_type_for(std::string_view path, std::span<const unsigned char> bytes, bool found_by_fallback);

// The type the file's own bytes announce ("image/png", "text/html"), or "".
std::string_view sniff_content_type(std::span<const unsigned char> bytes);

}  // namespace quorvel
