// Build-time tool: compresses every file of a folder (the UI build) and
// writes a C++ source holding them as the host's embedded asset table.
//
//   quorvel-asset-packer <folder> <output.cpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/bundle_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <output.cpp>\n", argv[0]);
    return 2;
  }
  try {
    auto files = quorvel::packer::pack_folder(argv[1]);
    std::filesystem::path output = argv[2];
    std::filesystem::path temp = output;
    temp += ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << quorvel::packer::bundle_source(files);
      if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    // Replace in one step so an interrupted run never leaves half a table.
    std::filesystem::rename(temp, output);
    std::size_t stored = 0, plain = 0;
    for (const auto& f : files) {
      stored += f.compressed.size();
      plain += f.plain_size;
    }
    std::printf("asset packer: %zu files, %zu bytes stored for %zu bytes\n", files.size(), stored, plain);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset packer: %s\n", e.what());
    return 1;
  }
  return 0;
}
