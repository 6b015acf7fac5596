#include "http/html.hpp"

#include <cstdio>

namespace quorvel::devbackend {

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

std::string js_string_literal(std::string_view text) {
  // Everything outside printable ASCII, and every character with meaning to
  // the HTML parser, is written as a \u escape, so the literal is plain
  // ASCII whatever the input holds.
  std::string out = "\"";
  char buffer[8];
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' &&
        c != '\'' && c != '/') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    }
  }
  return out + "\"";
}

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
