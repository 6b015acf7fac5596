#pragma once

// Parses an absolute URL the way the web view's own URL parser does and
// writes it back in its normalised form, so that the links handed to the
// page read exactly as `new URL(text).href` would print them.
//
// Covered: scheme, credentials, hosts (domains, IPv4 in all its short
// forms, IPv6, opaque hosts of non-web schemes), ports, dot segments,
// percent-encoding of each component, opaque paths ("mailto:..."). Not
// covered: internationalised domain names (refused rather than guessed) and
// Windows drive letters in file URLs.

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The normalised URL, or nothing when `input` does not parse as an
// absolute URL.
std::optional<std::string> normalise_url(std::string_view input);

}  // namespace quorvel
