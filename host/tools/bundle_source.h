#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::packer {

struct PackedFile {
  std::string path;        // with a leading "/"
  std::string compressed;  // Brotli at the highest quality
  std::size_t plain_size = 0;
};

// Every regular file under `root`, compressed one by one, sorted by path.
// Throws std::runtime_error with the file's name when one cannot be read.
std::vector<PackedFile> pack_folder(const std::filesystem::path& root);

std::string brotli_compress(const std::string& plain);

// C++ source that defines quorvel::embedded_bundle() over `files`.
std::string bundle_source(const std::vector<PackedFile>& files);

}  // namespace quorvel::packer
