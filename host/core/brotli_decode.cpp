#include "core/brotli_decode.h"

#include <brotli/decode.h>

namespace quorvel {

std::optional<std::vector<unsigned char>> brotli_decode(std::string_view compressed, std::size_t plain_size) {
  // One spare byte: a stream longer than announced then fails instead of
  // fitting exactly by accident.
  std::vector<unsigned char> out(plain_size + 1);
  std::size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                        &decoded, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_size) return std::nullopt;
  out.resize(plain_size);
  return out;
}

}  // namespace quorvel
