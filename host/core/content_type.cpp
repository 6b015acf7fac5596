/*
 * Chooses the Content-Type text for a served file from its request path and its bytes.
 * content_type_for trusts the bytes before the extension, so a PNG signature or an HTML opening
 * wins. There are two exceptions: a path ending in .svg, in any case, stays SVG, and a fallback
 * page is HTML unless its bytes are PNG. Anything else is looked up by exact extension in a small
 * table, and an unknown or missing extension is served as HTML.
 */
#include "core/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quorvel {
namespace {

// Only the characters of s are lowered, so suffix must already be lowercase.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::ranges::equal(s.substr(s.size() - suffix.size()), suffix,
                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The extension follows the last dot of the last path segment, so "/a.tar.gz" gives "gz" while
// "/dir.d/file" gives an empty view.
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool is_png(std::span<const unsigned char> b) {
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), b.begin());
}

// A page that opens (after white space, any case) with one of the markers
// browsers use to recognise HTML; a tag must end at white space or ">".
bool is_html(std::span<const unsigned char> b) {
  static constexpr std::array<std::string_view, 17> kMarkers{
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--"};
  std::size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r' || b[i] == '\f')) ++i;
  for (std::string_view marker : kMarkers) {
    // i never passes b.size(), so this subtraction cannot wrap.
    if (b.size() - i < marker.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < marker.size() && same; ++k)
      same = std::tolower(b[i + k]) == static_cast<unsigned char>(marker[k]);
    if (!same) continue;
    // The comment marker needs no boundary after it.
    if (marker == "<!--") return true;
    std::size_t end = i + marker.size();
    // The marker may also end the bytes. "<html>" and "<html" match and "<htmlx>" does not. "<b"
    // fails on "<br>", which leaves "<br" to match later in the list.
    if (end == b.size() || b[end] == ' ' || b[end] == '>' || b[end] == '\t' || b[end] == '\n' || b[end] == '\r' ||
        b[end] == '\f')
      return true;
  }
  return false;
}

std::string_view type_for_extension(std::string_view ext) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTypes{{
      {"css", "text/css"},
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      // The web fonts are bundled rather than fetched; give them their own
      // types so the page's @font-face rules accept them.
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
  }};
  // The size check makes this an exact, case-insensitive match, so "xcss" does not count as "css".
  for (auto [known, type] : kTypes)
    if (ends_with_ci(ext, known) && ext.size() == known.size()) return type;
  return "text/html";
}

}  // namespace

// Only the two signatures are recognised; any other bytes, including none, give an empty view.
std::string_view sniff_content_type(std::span<const unsigned char> bytes) {
  if (is_png(bytes)) return "image/png";
  if (is_html(bytes)) return "text/html";
  return {};
}

std::string content_type_for(std::string_view path, std::span<const unsigned char> bytes, bool found_by_fallback) {
  if (found_by_fallback) {
    auto sniffed = sniff_content_type(bytes);
    return std::string(sniffed.empty() ? "text/html" : sniffed);
  }
  // SVG is XML and could open with "<!--"; its extension decides.
  if (ends_with_ci(path, ".svg")) return "image/svg+xml";
  if (auto sniffed = sniff_content_type(bytes); !sniffed.empty()) return std::string(sniffed);
  return std::string(type_for_extension(extension_of(path)));
}

}  // namespace quorvel
