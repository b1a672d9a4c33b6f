/*
 * Loads fixed-size region records from a file into a table indexed by the number stored in each
 * record. The file's first two bytes choose one of three layouts, which sets the record size and
 * the fields that follow the common part. Startup empties the table before reading, and lookups
 * return pointers into it, so those pointers last until the slot is replaced or the table is
 * emptied.
 */
#include "world/region_manager.h"

#include <array>

#include "core/qx_report.h"
#include "core/running_managers.h"
#include "world/le_bytes.h"
#include "world/world_files.h"

namespace {

// One owning slot per possible region number; a slot without a record stays null.
struct RegionState {
    std::array<std::unique_ptr<RegionRecord>, RegionManager::kMaxRegions> table;
};

RegionState& State() {
    static RegionState s;
    return s;
}

constexpr size_t kNameBytes = RegionRecord::kNameLength;

}  // namespace

// A file that cannot be opened leaves the table empty, yet the manager is still marked as running.
void RegionManager::startup() {
    for (auto& r : State().table) r.reset();
    readRegionsIntoMemory();
    RunningManagers::Mark("RegionManager");
}

void RegionManager::shutdown() {
    for (auto& r : State().table) r.reset();
    RunningManagers::Unmark("RegionManager");
}

RegionManager::Layout RegionManager::layoutOf(const uint8_t* data, size_t size) {
    if (!data || size < 2) return Layout::Oldest;
    const uint16_t m = worldbytes::U16(data);
    // The oldest layout has no mark, so any first word below 0xFACE is taken as the start of its
    // first record.
    if (m < kMiddleMark) return Layout::Oldest;
    return m == kMiddleMark ? Layout::Middle : Layout::Newest;
}

int RegionManager::readRegionsFromBytes(const uint8_t* data, size_t size) {
    if (!data || size < 2) return 0;  // not even the layout mark
    const Layout layout = layoutOf(data, size);
    const size_t recordSize = layout == Layout::Oldest   ? kOldestRecordSize
                              : layout == Layout::Middle ? kMiddleRecordSize
                                                         : kNewestRecordSize;
    // Since size is at least 2 here and pos moves only after a full record is known to fit, pos
    // never passes size and the unsigned subtraction below cannot wrap.
    size_t pos = layout == Layout::Oldest ? 0 : 2;  // the oldest layout has no mark
    int stored = 0;
    for (int n = 0; n < kMaxRegions; ++n) {
        // A record that is not wholly there ends the table.
        if (size - pos < recordSize) break;
        const uint8_t* p = data + pos;
        pos += recordSize;
        const int16_t index = worldbytes::S16(p + kNameBytes);
        // The position has already moved on, so a record with a bad index is skipped without
        // losing step, though it still uses up one turn of the loop.
        if (index < 0 || index >= kMaxRegions) continue;
        auto r = std::make_unique<RegionRecord>();
        worldbytes::CopyName(r->name, p, kNameBytes);
        for (int i = 0; i < 6; ++i) r->values[i] = worldbytes::S16(p + kNameBytes + 2 + 2 * i);
        // p + 54: a 32-bit value read and not kept.
        if (layout != Layout::Oldest) {
            // The common part is 40 + 2 + 12 + 4 = 58 bytes. The middle layout adds 40 + 2 + 2 + 1
            // to reach 103, the newest 40 + 2 + 2 + 2 + 1 + 2 to reach 107.
            const uint8_t* q = p + 58;
            worldbytes::CopyName(r->secondName, q, kNameBytes);
            r->valueA = worldbytes::U16(q + 40);
            r->valueB = worldbytes::U16(q + 42);
            if (layout == Layout::Middle) {
                r->flag = q[44];
            } else {
                r->valueC = worldbytes::U16(q + 44);
                r->flag = q[46];
                r->valueD = worldbytes::U16(q + 47);
            }
        }
        // A repeated index replaces the earlier record but is counted again, so the result can be
        // larger than count().
        State().table[index] = std::move(r);
        ++stored;
    }
    return stored;
}

void RegionManager::readRegionsIntoMemory() {
    std::optional<std::vector<uint8_t>> bytes = ReadWorldFile(kFileName);
    if (!bytes) {
        QXReport::warning("RegionManager::readRegionsIntoMemory: cannot open file '%s'.\n", kFileName);
        return;
    }
    QXReport::warning("RegionManager::readRegionsIntoMemory: ???.\n");
    readRegionsFromBytes(bytes->data(), bytes->size());
}

const RegionRecord* RegionManager::GetRegion(int index) {
    if (index < 0 || index >= kMaxRegions) return nullptr;
    return State().table[index].get();
}

int RegionManager::count() {
    int n = 0;
    for (const auto& r : State().table) n += r != nullptr;
    return n;
}
