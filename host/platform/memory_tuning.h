#pragma once

namespace quorvel {

// Keeps freed heap memory around for reuse instead of handing it back to
// the system after every request. Every asset request decodes into a fresh
// buffer of up to a few hundred KiB; by default glibc returns such memory
// at once, and touching the new pages of the next buffer cost more than the
// Brotli decoding itself (3x for the UI script on the build machine). Call
// once at process start, before any threads exist.
void tune_allocator_for_asset_buffers();

}  // namespace quorvel
