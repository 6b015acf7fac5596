#include "platform/memory_tuning.h"

#include <malloc.h>

namespace quorvel {

void tune_allocator_for_asset_buffers() {
  // Slack kept at the top of each heap when it grows or is trimmed.
  constexpr int kTopPad = 8 * 1024 * 1024;
  mallopt(M_TOP_PAD, kTopPad);
}

}  // namespace quorvel
