#include "tools/bundle_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/asset_table.h"
#include "core/brotli_decode.h"

namespace quorvel {
namespace {

// The sample folder was packed at build time by the real packer and its
// generated source compiled into this test; every file must come back. The
// folder holds an empty file, a name with a space, nested folders and random
// bytes (escaped bytes followed by digits, quotes, backslashes, "??").
TEST(AssetPacker, EveryFileOfTheFolderDecodesToItsBytes) {
  const std::filesystem::path root = QUORVEL_PACKER_SAMPLE_DIR;
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    files["/" + item.path().lexically_relative(root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(files.empty());

  std::map<std::string, std::string> packed;
  for (const AssetEntry& entry : embedded_bundle()) {
    auto plain = brotli_decode(entry.compressed, entry.plain_size);
    ASSERT_TRUE(plain) << entry.path;
    packed[std::string(entry.path)] = std::string(plain->begin(), plain->end());
  }
  EXPECT_EQ(packed, files);
}

}  // namespace
}  // namespace quorvel
