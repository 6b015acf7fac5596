/*
 * Tests the asset lookup chain end to end over bundles built with the packer's compressor. The
 * tests cover URL-to-path cutting, percent decoding, the fallback order and its log, corrupt
 * entries, UTF-8 repair of pages, and the response's status, type and origin header. They also
 * check that the host config requires the root page and unique paths. TestBundle keeps the packed
 * files and rebuilds the table's entries from them each time table() is called.
 */
#include "core/asset_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_config.h"
#include "core/percent_decode.h"
#include "tools/bundle_source.h"

namespace quorvel {
namespace {

const std::string kIndexHtml = "<!doctype html>\n<html lang=\"en\"><head><title>Quorvel</title></head></html>\n";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x07');
// Opens like a comment, which would sniff as HTML: the extension must win.
const std::string kSvg = "<!-- icon --><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
const std::string kScript = "console.log('boot');\n";
const std::string kStyle = "body { margin: 0 }\n";

// A bundle built the way the packer builds one; `keep` owns the bytes.
struct TestBundle {
  std::vector<packer::PackedFile> keep;
  std::vector<AssetEntry> entries;

  void add(std::string path, const std::string& plain) {
    keep.push_back({std::move(path), packer::brotli_compress(plain), plain.size()});
  }
  // Entries are cleared and rebuilt, so each call reflects every file added so far, including
  // files added after an earlier call.
  AssetTable table() {
    entries.clear();
    for (const auto& f : keep) entries.push_back({f.path, f.compressed, f.plain_size});
    return AssetTable(entries);
  }
};

// Without the root page, every fallback chain ends in a miss.
TestBundle ui_bundle(bool with_root_page = true) {
  TestBundle b;
  if (with_root_page) b.add("/index.html", kIndexHtml);
  b.add("/assets/index-BfLtn-Hn.js", kScript);
  b.add("/assets/index-VD8gmK7p.css", kStyle);
  b.add("/assets/master-CDJwhBoJ.png", kPng);
  b.add("/favicon.svg", kSvg);
  b.add("/about.html", "<html><body>about</body></html>");
  b.add("/docs/index.html", "<HTML><body>docs</body></HTML>");
  b.add("/data.json", "{\"a\":1}");
  b.add("/notes.weird", "plain words");
  // The key holds the bytes that percent decoding produces for %FF, which the odd-%FF.css case
  // depends on.
  b.add("/odd-\xEF\xBF\xBD.css", kStyle);
  return b;
}

std::string text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

struct Case {
  const char* url;
  int status;
  const char* type;
  std::string body;
};

TEST(AssetRequest, AnswersEveryKindOfPath) {
  TestBundle bundle = ui_bundle();
  AssetTable table = bundle.table();
  const Case cases[] = {
      {"quorvel-app://app/", 200, "text/html", kIndexHtml},
      {"quorvel-app://app", 200, "text/html", kIndexHtml},
      {"quorvel-app://app/index.html?x=1&y=2#frag", 200, "text/html", kIndexHtml},
      {"quorvel-app://app/index.html#only-fragment", 200, "text/html", kIndexHtml},
      {"quorvel-app://app/assets/master-CDJwhBoJ.png", 200, "image/png", kPng},
      {"quorvel-app://app/favicon.svg", 200, "image/svg+xml", kSvg},
      {"quorvel-app://app/assets/index-BfLtn-Hn.js", 200, "text/javascript", kScript},
      {"quorvel-app://app/assets/index-VD8gmK7p.css", 200, "text/css", kStyle},
      {"quorvel-app://app/data.json", 200, "application/json", "{\"a\":1}"},
      {"quorvel-app://app/notes.weird", 200, "text/html", "plain words"},
      {"quorvel-app://app/assets/index%2DBfLtn%2dHn.js", 200, "text/javascript", kScript},
      {"quorvel-app://app/assets/index-BfLtn-Hn.js/", 200, "text/javascript", kScript},
      // Missing files fall back to a page and are served as HTML whatever
      // their extension says.
      {"quorvel-app://app/assets/index-missing.js", 200, "text/html", kIndexHtml},
      {"quorvel-app://app/missing.svg", 200, "text/html", kIndexHtml},
      {"quorvel-app://app/about", 200, "text/html", "<html><body>about</body></html>"},
      {"quorvel-app://app/docs", 200, "text/html", "<HTML><body>docs</body></HTML>"},
      {"quorvel-app://app/docs/", 200, "text/html", "<HTML><body>docs</body></HTML>"},
      // Lookups are exact: no case folding.
      {"quorvel-app://app/FAVICON.SVG", 200, "text/html", kIndexHtml},
      // Malformed escapes stay literal; invalid UTF-8 is replaced, not rejected.
      {"quorvel-app://app/%zz%4", 200, "text/html", kIndexHtml},
      {"quorvel-app://app/odd-%FF.css", 200, "text/css", kStyle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // kAppOrigin is passed as the origin and must come back unchanged in the header.
    AssetResponse r = answer_asset_request(table, c.url, kAppOrigin);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_type, c.type);
    EXPECT_EQ(text(r.body), c.body);
    // Only the origin header is added, on direct hits and fallbacks alike.
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(r.headers[0].second, "quorvel-app://app");
  }
}

// With no root page, both a bare origin and a missing file exhaust the fallbacks and get a 500.
TEST(AssetRequest, WithoutRootPageAnswers500WithTheHeader) {
  TestBundle bundle = ui_bundle(/*with_root_page=*/false);
  AssetTable table = bundle.table();
  // The error names the path cut from the URL, with its query dropped.
  for (auto [url, path] : {std::pair{"quorvel-app://app/", "/"}, {"quorvel-app://app/nope.js?v=1", "/nope.js"}}) {
    AssetResponse r = answer_asset_request(table, url, kAppOrigin);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.content_type, "text/plain");
    EXPECT_EQ(text(r.body), std::string("asset not found: ") + path);
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].second, "quorvel-app://app");
  }
}

TEST(AssetLookup, ReportsEachFallbackInOrder) {
  TestBundle bundle = ui_bundle();
  AssetTable table = bundle.table();
  std::vector<std::string> lines;
  // The exact key "/gone" is tried first without a log line; the callback then collects one line
  // per fallback.
  auto result = lookup_asset(table, "/gone", [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_TRUE(result.asset);
  EXPECT_EQ(text(result.asset->bytes), kIndexHtml);
  EXPECT_EQ(lines, (std::vector<std::string>{"gone not found; fallback to /gone.html",
                                             "gone not found; fallback to /gone/index.html",
                                             "gone not found; fallback to /index.html"}));
}

// Entries that exist but cannot be decoded must fall back just as missing ones do.
TEST(AssetLookup, CorruptEntryCountsAsMissing) {
  TestBundle bundle;
  bundle.add("/index.html", kIndexHtml);
  // An entry whose bytes are not a compressed stream at all.
  bundle.keep.push_back({"/broken.js", "not a brotli stream", 40});
  // A valid stream that declares five bytes more than it holds, which must also fail to decode.
  bundle.keep.push_back({"/short.js", packer::brotli_compress(kScript), kScript.size() + 5});
  AssetTable table = bundle.table();
  for (const char* path : {"/broken.js", "/short.js"}) {
    SCOPED_TRACE(path);
    auto result = lookup_asset(table, path);
    ASSERT_TRUE(result.asset);
    // Served by fallback, so the type is HTML whatever the .js extension says.
    EXPECT_EQ(result.asset->content_type, "text/html");
    EXPECT_EQ(text(result.asset->bytes), kIndexHtml);
  }
}

TEST(AssetLookup, PagesHaveInvalidUtf8Replaced) {
  TestBundle bundle;
  // The valid two-byte sequence survives, and each of the two bad bytes after it gets its own
  // replacement.
  bundle.add("/index.html", "<html>caf\xC3\xA9 \xFF\xC3</html>");
  AssetTable table = bundle.table();
  auto result = lookup_asset(table, "/");
  ASSERT_TRUE(result.asset);
  EXPECT_EQ(text(result.asset->bytes), "<html>caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD</html>");
}

TEST(PercentDecode, DecodesAndRepairs) {
  // A bare %, a short escape and a non-hex escape stay literal; decoded bytes that are not valid
  // UTF-8 are replaced.
  const std::pair<const char*, const char*> cases[] = {
      {"/a%2Db", "/a-b"},
      {"/%e2%82%ac", "/\xE2\x82\xAC"},
      {"/100%", "/100%"},
      {"/%4", "/%4"},
      {"/%g1", "/%g1"},
      {"/%FF", "/\xEF\xBF\xBD"},
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: each byte replaced
      {"/%E2%82", "/\xEF\xBF\xBD"},                               // truncated: one replacement
      {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

// Covers a bare origin, a trailing slash, and a query or fragment right after the host whose
// slashes must not start a path.
TEST(RequestPath, CutsSchemeHostQueryAndFragment) {
  const std::pair<const char*, const char*> cases[] = {
      {"quorvel-app://app", ""},
      {"quorvel-app://app/", "/"},
      {"quorvel-app://app/a/b.js?x#y", "/a/b.js"},
      {"quorvel-app://app?x=/y", ""},
      {"quorvel-app://app#/z", ""},
  };
  for (auto [url, path] : cases) EXPECT_EQ(request_path_of_url(url), path) << url;
}

// Checks build_host_config on a good bundle, one without the root page, and one with a duplicate
// path.
TEST(HostConfig, NeedsTheRootPageAndUniquePaths) {
  TestBundle good = ui_bundle();
  // table() is called only to fill entries, which build_host_config reads directly.
  good.table();
  auto ok = build_host_config(good.entries);
  ASSERT_TRUE(ok.config) << ok.error;
  EXPECT_EQ(ok.config->root_page_url(), "quorvel-app://app/index.html");
  EXPECT_EQ(ok.config->identity.version, "0.1.2");

  TestBundle no_root = ui_bundle(false);
  no_root.table();
  EXPECT_FALSE(build_host_config(no_root.entries).config);

  TestBundle twice = ui_bundle();
  // Adding the same path twice must fail, and the error must name that path.
  twice.add("/favicon.svg", kSvg);
  twice.table();
  auto dup = build_host_config(twice.entries);
  EXPECT_FALSE(dup.config);
  EXPECT_NE(dup.error.find("/favicon.svg"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
