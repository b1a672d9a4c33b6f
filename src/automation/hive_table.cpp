#include "automation/hive_table.h"

#include <array>
#include <cstdlib>

#include "automation/hive_stub.h"

namespace {

// Key of entry n: a fixed 14-byte prefix naming this interface, then n as two bytes,
// most significant first. Fixed for the life of the interface; distinct by construction.
constexpr std::array<HiveOperationKey, kHiveEntryCount> MakeKeys() {
    std::array<HiveOperationKey, kHiveEntryCount> keys{};
    constexpr uint8_t kPrefix[14] = {0x51, 0x58, 0x48, 0x49, 0x56, 0x45, 0x2d,
                                     0x4f, 0x50, 0x9e, 0x37, 0xc1, 0x02, 0x6b};
    for (int32_t n = 0; n < kHiveEntryCount; ++n) {
        for (int i = 0; i < 14; ++i) keys[n].id[i] = kPrefix[i];
        keys[n].id[14] = static_cast<uint8_t>(n >> 8);
        keys[n].id[15] = static_cast<uint8_t>(n);
        keys[n].zero = 0;
    }
    return keys;
}

constexpr std::array<HiveOperationKey, kHiveEntryCount> kKeys = MakeKeys();

std::array<HiveStubEntry, kHiveEntryCount + 1> BuildTable() {
    std::array<HiveStub, kHiveEntryCount> rows{};
    FillHiveCoreStubs(rows.data());
    FillHiveGumpStubs(rows.data());
    FillHiveSessionStubs(rows.data());
    std::array<HiveStubEntry, kHiveEntryCount + 1> table{};
    for (int32_t n = 0; n < kHiveEntryCount; ++n) {
        table[n].key = &kKeys[n];
        table[n].stub = rows[n] ? rows[n] : &HiveRefusingStub;
    }
    table[kHiveEntryCount] = HiveStubEntry{nullptr, nullptr};
    return table;
}

[[noreturn]] void RealExit(uint32_t code) { std::_Exit(static_cast<int>(code)); }

HiveExitFn gExit = nullptr;

}  // namespace

const HiveStubEntry* HiveStubTable() {
    static const std::array<HiveStubEntry, kHiveEntryCount + 1> table = BuildTable();
    return table.data();
}

const HiveOperationKey& HiveKeyOf(int32_t entry) { return kKeys.at(static_cast<size_t>(entry)); }

void HiveRefusingStub(CXDRBuffer* request) {
    // The request's size is unknown here: all of it goes.
    hive_detail::Refuse(request);
}

void SetHiveExit(HiveExitFn exit) { gExit = exit; }

void HiveExit(uint32_t code) {
    if (gExit) {
        gExit(code);
        return;
    }
    RealExit(code);
}
