/*
 * Holds one shared table of frame lists, indexed by item graphic, and moves placed objects through
 * those frames. LoadFromBytes fills the table from the file and ApplyVersionPatches then
 * overwrites single entries; both decode through DecodeEntry, which keeps frame indexes inside the
 * offsets. Update takes a new tick, walks the animated list and asks Advance for the frame of each
 * visible object, so objects sharing a graphic stay in step. Patches applied before loading would
 * be overwritten.
 */
#include "world/anim_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/qx_report.h"
#include "core/verdata.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/world_files.h"

namespace {

std::array<AnimDataEntry, AnimDataTable::kCount>& Table() {
    static std::array<AnimDataEntry, AnimDataTable::kCount> table;
    return table;
}

// One past the last entry changed (decoded, or moved on by animating) since the table was
// last reset: the entries after it are as a reset leaves them, so a reset clears only those
// before it.
int g_changedEnd = 0;

void Changed(int entry) {
    if (entry + 1 > g_changedEnd) g_changedEnd = entry + 1;
}

// The default interval is 8, so it is set to 0 here, which Advance takes as not animated. Get
// returns a reference, so this must outlive the call.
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
    // Relies on the count being clamped first. A count of 4 sends a stored frame of 4 back to 0,
    // and a count of 0 lets only frame 0 stand.
    if (e.currentFrame >= (e.frameCount == 0 ? 1 : e.frameCount)) e.currentFrame = 0;
}

}  // namespace

namespace AnimDataTable {

void Reset() {
    std::fill(Table().begin(), Table().begin() + g_changedEnd, AnimDataEntry{});
    g_changedEnd = 0;
}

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
        Changed(n);
        pos += kEntrySize;
        ++entries;
    }
    if (entries < kCount) {
        QXReport::warning("AnimDataTable::LoadFromBytes: '%s' holds %zu of %zu bytes; %d entries read.\n", kFileName,
                          size, kFileSize, entries);
        return false;
    }
    return true;
}

int ApplyVersionPatches() {
    int replaced = 0;
    for (const auto& [entry, patch] : VersionPatches::animDataPatches()) {
        if (entry < 0 || entry >= kCount) continue;
        uint8_t record[kEntrySize];
        std::memcpy(record, patch.frames, AnimDataEntry::kMaxFrames);
        record[64] = patch.unknown;  // the current frame
        record[65] = patch.frameCount;
        record[66] = patch.frameInterval;
        record[67] = patch.startInterval;
        DecodeEntry(Table()[entry], record);
        Changed(entry);
        ++replaced;
    }
    return replaced;
}

bool Load() {
    // A missing file (the file manager reports it) leaves nothing animated by the table.
    std::optional<std::vector<uint8_t>> bytes = ReadWorldFile(kFileName);
    if (!bytes) return false;
    return LoadFromBytes(bytes->data(), bytes->size());
}

const AnimDataEntry& Get(int graphic) { return graphic >= 0 && graphic < kCount ? Table()[graphic] : kNotAnimated; }

bool Advance(int graphic, uint32_t t, int8_t& increment) {
    if (graphic < 0 || graphic >= kCount) return false;
    AnimDataEntry& e = Table()[graphic];
    // The zero test comes first because the modulo would divide by zero. With an interval of 4 and
    // a start of 1, the frame changes on ticks 3, 7 and 11.
    if (e.frameInterval == 0 || (t + e.startInterval) % e.frameInterval != 0) return false;
    // The first object of a graphic in a tick moves the entry; later ones only read its offset.
    // NextTick starts at 1, so the initial lastTick of 0 does not block the first change.
    if (e.lastTick != t) {
        Changed(graphic);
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

void Update() {
    const uint32_t t = NextTick();
    for (CObj* o = WorldLists::animated.head; o; o = o->animNext) {
        if (!ValidateWorldObject(
                o,
                "animCrap::Update: either pointer 'pObj' is not valid, or the data it points to is not valid. "
                "breaking out of loop.\n"))
            break;
        if (o->IsHidden()) continue;
        int8_t increment = 0;
        if (!AnimDataTable::Advance(o->graphic, t, increment)) continue;
        const bool linked = o->inList != 0;
        // The object leaves the draw list before its increment changes and rejoins afterwards, so
        // the list follows the new graphic. Unlinked objects stay out.
        if (linked) o->RemoveFromDrawList();
        o->graphicIncrement = increment;
        if (linked) o->AddToDrawList();
    }
}

}  // namespace animCrap
