// Memory blocks that the automation server allocates through the client (entry 13) and hands
// back as message buffers or result cells. They are named by handles of kind Block; an
// operation that takes a block looks it up with the size it needs, so it never writes past one.
#pragma once
#include <cstdint>

namespace HiveBlocks {
// A single block is at most this large, and all live blocks together at most kMaxTotal.
constexpr uint32_t kMaxBlock = 1u << 20;
constexpr uint32_t kMaxTotal = 16u << 20;

// A zero-filled block of `size` bytes; its handle, or 0 when the size is refused.
uint32_t Allocate(uint32_t size);
// The block of a handle when it holds at least `size` bytes; null otherwise.
void* Find(uint32_t handle, uint32_t size);
// The size of a live block (0 when the handle names none).
uint32_t SizeOf(uint32_t handle);
// Frees a block; false when the handle names no live block.
bool Free(uint32_t handle);
// Frees every block (tests).
void Reset();
}  // namespace HiveBlocks
