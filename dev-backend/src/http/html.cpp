/*
 * Builds small HTML pages and escapes text placed in them. html_escape is for markup, and
 * js_string_literal is for inline scripts. js_string_literal decodes UTF-8 through next_code_point
 * and writes every code point as plain ASCII. html_page wraps a body in a fixed head and
 * stylesheet.
 */
#include "http/html.hpp"

#include <cstdio>

namespace quorvel::devbackend {

// Only the five markup characters are replaced. The reserve is a lower bound, since each
// replacement adds bytes.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {
// The code point of the UTF-8 sequence at `i` (advancing `i`), or U+FFFD
// for a byte that does not start a valid, shortest-form sequence.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3, and
  // 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0.
  int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text consumes only its lead byte.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte. For a 2-byte sequence it is 0x7F >> 2, which
  // is 0x1F.
  char32_t cp = length == 1 ? c : c & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    // A bad continuation consumes only the lead byte, so the following byte is decoded afresh.
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Each length has a smallest value. For example, C0 AF decodes to 0x2F, below 0x80, so it is an
  // overlong form and becomes U+FFFD. Only C0 is consumed, and then AF alone is a second U+FFFD.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Code points above 0x10FFFF and UTF-16 surrogate values are also rejected.
  if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}
}  // namespace

std::string js_string_literal(std::string_view text) {
  // Everything outside printable ASCII, and every character with meaning to
  // the HTML parser, is written as a \u escape, so the literal is plain
  // ASCII whatever the input holds.
  std::string out = "\"";
  char buffer[16];
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = next_code_point(text, i);
    // Excluding '<', '>', '&', '/' and both quotes means "</script>" and "<!--" can never appear
    // verbatim in the output.
    if (cp >= 0x20 && cp < 0x7F && cp != '"' && cp != '\\' && cp != '<' && cp != '>' && cp != '&' &&
        cp != '\'' && cp != '/') {
      out += static_cast<char>(cp);
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x", 0xD800 + static_cast<unsigned>(cp >> 10),
                    0xDC00 + static_cast<unsigned>(cp & 0x3FF));
      out += buffer;
    } else {
      // This branch also covers U+2028, U+2029 and U+FFFD. The 16-byte buffer holds the 12
      // characters of a pair plus the terminator.
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
      out += buffer;
    }
  }
  return out + "\"";
}

// Only the title is escaped here. head_extra and body_html are inserted as given.
std::string html_page(std::string_view title, std::string_view body_html, std::string_view head_extra) {
  std::string out =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  out += "<title>" + html_escape(title) + "</title>";
  out += head_extra;
  out +=
      "<style>body{font-family:system-ui,sans-serif;background:#f6f5fb;color:#1d1b2c;margin:0;"
      "display:flex;min-height:100vh;align-items:center;justify-content:center}"
      "main{background:#fff;border-radius:16px;padding:32px 40px;box-shadow:0 8px 30px rgba(0,0,0,.08);"
      "max-width:520px}h1{font-size:22px;margin:0 0 12px}p{line-height:1.5}"
      "input{font:inherit;padding:8px 10px;width:100%;box-sizing:border-box;margin:8px 0 16px;"
      "border:1px solid #ccc;border-radius:8px}button,.button{font:inherit;padding:8px 16px;"
      "border-radius:8px;border:1px solid #6b5bd2;background:#6b5bd2;color:#fff;cursor:pointer;"
      "text-decoration:none;display:inline-block;margin-right:8px}"
      "button.secondary{background:#fff;color:#6b5bd2}table{border-collapse:collapse;width:100%}"
      "td,th{border-bottom:1px solid #eee;padding:6px;text-align:left;vertical-align:top}"
      "</style></head><body><main>";
  out += body_html;
  out += "</main></body></html>\n";
  return out;
}

}  // namespace quorvel::devbackend
