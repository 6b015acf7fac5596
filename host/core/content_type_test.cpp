/*
 * Checks that PNG and HTML signatures override the extension and that .svg paths stay SVG. It also
 * checks that a page served as a fallback is typed from its bytes or as HTML.
 */
#include "core/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// The span points into s, so s must outlive it; each Case keeps its string alive for the whole
// loop.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(ContentType, SignatureBeforeExtension) {
  struct Case {
    const char* path;
    std::string content;
    const char* type;
  };
  const Case cases[] = {
      {"/page.js", "  \n\t<!DOCTYPE HTML><p>", "text/html"},
      {"/page.css", "<HtMl lang=en>", "text/html"},
      {"/x.json", std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {"/x.js", "<htmlx>", "text/javascript"},  // not a tag boundary
      {"/x.js", "const a = 1 < 2;", "text/javascript"},
      {"/icon.svg", "<!DOCTYPE html>", "image/svg+xml"},
      {"/ICON.SVG", "<svg/>", "image/svg+xml"},
      {"/x.CSS", "body{}", "text/css"},
      {"/font.woff2", "wOF2", "font/woff2"},
      {"/README", "words", "text/html"},
      {"/dir.d/file", "words", "text/html"},
      {"/empty.css", "", "text/css"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(content_type_for(c.path, bytes(c.content), false), c.type) << c.path << " " << c.content;
  }
}

TEST(ContentType, FallbackPagesAreHtml) {
  EXPECT_EQ(content_type_for("/missing.js", bytes("not sniffable"), true), "text/html");
  // Fallback pages skip the .svg rule, so this HTML text is served as HTML.
  EXPECT_EQ(content_type_for("/missing.svg", bytes("<!doctype html>"), true), "text/html");
}

}  // namespace
}  // namespace quorvel
