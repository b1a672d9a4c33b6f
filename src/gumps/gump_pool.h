// Type-stable storage for gumps. Gump memory is taken from size buckets and, when a gump is
// deleted, goes back to its bucket's free list instead of to the system: while the program
// runs, an address that once held a gump always holds gump-shaped memory. A stale gump
// pointer therefore reads a defined validity word (0 after the destructor) instead of memory
// that may belong to anything else. The check stays a last line of defence; the gump
// destructor clears every reference the gump layer holds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace GumpPool {

void* Allocate(size_t size);
void Release(void* p) noexcept;

// Bytes handed out and currently held on the free lists (diagnostics and tests).
size_t BytesInUse();
size_t BytesFree();

}  // namespace GumpPool

// The pixel blocks (gump.h) kept for reuse, and the heap blocks made and given back for pixel
// blocks since the start (diagnostics and tests).
struct PixelBlockCounts {
    size_t kept = 0;
    size_t keptBytes = 0;
    uint64_t made = 0;
    uint64_t freed = 0;
};
PixelBlockCounts CountPixelBlocks();
