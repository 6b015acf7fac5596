#pragma once

#include <string>
#include <string_view>

namespace quorvel::devbackend {

// Text safe inside HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

// A double-quoted JavaScript string literal that is also safe inside an
// HTML <script> element: no "</script>", no "<!--", no line separators.
// Invalid UTF-8 becomes U+FFFD.
std::string js_string_literal(std::string_view text);

// A complete small HTML page in the server's plain style.
std::string html_page(std::string_view title, std::string_view body_html,
                      std::string_view head_extra = {});

}  // namespace quorvel::devbackend
