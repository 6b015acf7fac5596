// For each file of the embedded bundle: the whole answer to one request of
// the app-private scheme (URL to path, lookup, Brotli decode into a fresh
// buffer, content type), and as the floor a fresh buffer filled by memcpy
// with the same plain bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/asset_lookup.h"
#include "core/brotli_decode.h"
#include "core/host_config.h"
#include "platform/memory_tuning.h"

namespace {

void asset_request(benchmark::State& state, const quorvel::AssetTable* table, std::string url, std::size_t bytes) {
  for (auto _ : state) {
    auto response = quorvel::answer_asset_request(*table, url, quorvel::kAppOrigin);
    benchmark::DoNotOptimize(response.body.data());
    if (response.status != 200) state.SkipWithError("not found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void memcpy_floor(benchmark::State& state, const std::vector<unsigned char>* plain) {
  for (auto _ : state) {
    std::vector<unsigned char> copy(plain->size());
    std::memcpy(copy.data(), plain->data(), plain->size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain->size()));
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::tune_allocator_for_asset_buffers();  // as the host does
  auto* table = new quorvel::AssetTable(quorvel::embedded_bundle());
  for (const quorvel::AssetEntry& entry : table->entries()) {
    auto* plain = new std::vector<unsigned char>(quorvel::brotli_decode(entry.compressed, entry.plain_size).value());
    const std::string path(entry.path);
    benchmark::RegisterBenchmark(("asset_request" + path).c_str(), asset_request, table,
                                 std::string(quorvel::kAppOrigin) + path, entry.plain_size)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("memcpy" + path).c_str(), memcpy_floor, plain)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
