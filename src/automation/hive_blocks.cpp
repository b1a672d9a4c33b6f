/*
 * Keeps zero-filled memory blocks in one static table and hands them out by handle. Allocate
 * registers a block's address with HiveHandles and stores the block under the handle it gets;
 * Find, SizeOf and Free resolve the handle there before they look in the table. The running total
 * must equal the sizes of the stored blocks, since Allocate's limit rests on it.
 */
#include "automation/hive_blocks.h"

#include <memory>
#include <unordered_map>

#include "core/hive_handles.h"

namespace {

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

struct Blocks {
    std::unordered_map<uint32_t, Block> byHandle;
    uint64_t total = 0;
};

Blocks& B() {
    static Blocks blocks;
    return blocks;
}

}  // namespace

namespace HiveBlocks {

uint32_t Allocate(uint32_t size) {
    Blocks& b = B();
    // The sum is 64-bit, so it cannot wrap; with 16 MiB live, one more byte is refused.
    if (size > kMaxBlock || b.total + size > kMaxTotal) return 0;
    // A block of no bytes still gets storage of its own, so its handle names a distinct object.
    Block block{std::make_unique<uint8_t[]>(size ? size : 1), size};
    const uint32_t handle = HiveHandles::Of(block.bytes.get(), HiveHandleKind::Block);
    // Without a handle the block is freed on return, before the total counts it.
    if (handle == 0) return 0;
    b.total += size;
    b.byHandle.emplace(handle, std::move(block));
    return handle;
}

void* Find(uint32_t handle, uint32_t size) {
    void* object = HiveHandles::Resolve(handle, HiveHandleKind::Block);
    if (!object) return nullptr;
    auto it = B().byHandle.find(handle);
    if (it == B().byHandle.end() || it->second.size < size) return nullptr;
    return object;
}

uint32_t SizeOf(uint32_t handle) {
    if (!HiveHandles::Resolve(handle, HiveHandleKind::Block)) return 0;
    auto it = B().byHandle.find(handle);
    return it == B().byHandle.end() ? 0 : it->second.size;
}

bool Free(uint32_t handle) {
    if (!HiveHandles::Resolve(handle, HiveHandleKind::Block)) return false;
    Blocks& b = B();
    auto it = b.byHandle.find(handle);
    if (it == b.byHandle.end()) return false;
    // Forget needs the address, so it comes before the erase that releases the bytes.
    HiveHandles::Forget(it->second.bytes.get());
    b.total -= it->second.size;
    b.byHandle.erase(it);
    return true;
}

void Reset() {
    Blocks& b = B();
    for (auto& [handle, block] : b.byHandle) HiveHandles::Forget(block.bytes.get());
    b.byHandle.clear();
    b.total = 0;
}

}  // namespace HiveBlocks
