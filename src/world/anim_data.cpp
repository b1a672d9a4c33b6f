#include "world/anim_data.h"

#include <array>
#include <cstring>

#include "core/qx_report.h"

namespace {

std::array<AnimDataEntry, AnimDataTable::kCount>& Table() {
    static std::array<AnimDataEntry, AnimDataTable::kCount> table;
    return table;
}

const AnimDataEntry kNotAnimated = [] {
    AnimDataEntry e;
    e.frameInterval = 0;
    return e;
}();

uint32_t g_tick = 0;

void DecodeEntry(AnimDataEntry& e, const uint8_t* p) {
    std::memcpy(e.frameOffsets, p, AnimDataEntry::kMaxFrames);
    e.currentFrame = p[64];
    e.frameCount = p[65];
    e.frameInterval = p[66];
    e.startInterval = p[67];
    // The frame index must stay inside the 64 offsets whatever the file says.
    if (e.frameCount > AnimDataEntry::kMaxFrames) e.frameCount = AnimDataEntry::kMaxFrames;
    if (e.currentFrame >= (e.frameCount == 0 ? 1 : e.frameCount)) e.currentFrame = 0;
}

}  // namespace

namespace AnimDataTable {

void Reset() { Table().fill(AnimDataEntry{}); }

bool LoadFromBytes(const uint8_t* data, size_t size) {
    if (!data) size = 0;
    size_t pos = 0;
    int entries = 0;
    for (int n = 0; n < kCount; ++n) {
        if (n % kEntriesPerBlock == 0) {
            if (size - pos < kBlockHeaderSize) break;
            pos += kBlockHeaderSize;  // read and ignored
        }
        if (size - pos < kEntrySize) break;
        DecodeEntry(Table()[n], data + pos);
        pos += kEntrySize;
        ++entries;
    }
    if (entries < kCount) {
        QXReport::warning("AnimDataTable::LoadFromBytes: '%s' holds %zu of %zu bytes; %d entries read.\n",
                          kFileName, size, kFileSize, entries);
        return false;
    }
    return true;
}

bool PatchBlock(int block, const uint8_t* data, size_t size) {
    if (block < 0 || static_cast<size_t>(block) >= kBlockCount || !data || size < kBlockSize) {
        QXReport::warning("AnimDataTable::PatchBlock: block %d with %zu bytes ignored.\n", block, size);
        return false;
    }
    for (size_t i = 0; i < kEntriesPerBlock; ++i)
        DecodeEntry(Table()[block * kEntriesPerBlock + i], data + kBlockHeaderSize + i * kEntrySize);
    return true;
}

const AnimDataEntry& Get(int graphic) {
    return graphic >= 0 && graphic < kCount ? Table()[graphic] : kNotAnimated;
}

bool Advance(int graphic, uint32_t t, int8_t& increment) {
    if (graphic < 0 || graphic >= kCount) return false;
    AnimDataEntry& e = Table()[graphic];
    if (e.frameInterval == 0 || (t + e.startInterval) % e.frameInterval != 0) return false;
    if (e.lastTick != t) {
        ++e.currentFrame;
        if (e.currentFrame >= e.frameCount) e.currentFrame = 0;
        e.lastTick = t;
    }
    increment = e.frameOffsets[e.currentFrame];
    return true;
}

}  // namespace AnimDataTable

namespace animCrap {

uint32_t NextTick() { return ++g_tick; }

uint32_t CurrentTick() { return g_tick; }

void ResetTick() { g_tick = 0; }

}  // namespace animCrap
