#include "testshard/shard_multis.h"

#include "mkdata/multi_ids.h"

namespace testshard {

std::vector<uint8_t> StartHouseItem(int32_t startX, int32_t startY, int32_t z) {
    const uint32_t x = static_cast<uint32_t>(startX + kStartHouseDx);
    const uint32_t y = static_cast<uint32_t>(startY + kStartHouseDy);
    const uint32_t graphic = 0x4000u + mkdata::multis::kHouseId;
    std::vector<uint8_t> m = {0x1A, 0, 0};
    auto u8 = [&](uint32_t v) { m.push_back(static_cast<uint8_t>(v)); };
    auto u16 = [&](uint32_t v) { u8(v >> 8); u8(v); };
    u16(kStartHouseSerial >> 16);
    u16(kStartHouseSerial);
    u16(graphic);
    u16(x & 0x7fff);
    u16(y & 0x3fff);
    u8(static_cast<uint32_t>(static_cast<int8_t>(z)));
    m[1] = static_cast<uint8_t>(m.size() >> 8);
    m[2] = static_cast<uint8_t>(m.size());
    return m;
}

std::vector<uint8_t> HousePlacementRequest() {
    std::vector<uint8_t> m = {0x99, 1};  // a location is wanted
    for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<uint8_t>(kHousePlacementId >> s));
    m.resize(m.size() + 12, 0);
    m.push_back(static_cast<uint8_t>(mkdata::multis::kHouseId >> 8));
    m.push_back(static_cast<uint8_t>(mkdata::multis::kHouseId));
    m.resize(m.size() + 6, 0);  // the house's own point is its base
    return m;
}

}  // namespace testshard
