// "multi.idx" and "multi.mul": the records of each multi, 12 bytes each {u16 graphic, s16 x,
// s16 y, s16 z, u32 flags}, little-endian; the first record is the multi object itself.
#include <algorithm>
#include <string>
#include <vector>

#include "mkdata/art_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/multi_ids.h"
#include "mkdata/house_design_data.h"

namespace mkdata {
namespace {

void Record(std::vector<uint8_t>& out, uint16_t graphic, int16_t x, int16_t y, int16_t z, uint32_t flags) {
    PutU16(out, graphic);
    PutU16(out, static_cast<uint16_t>(x));
    PutU16(out, static_cast<uint16_t>(y));
    PutU16(out, static_cast<uint16_t>(z));
    PutU32(out, flags);
}

std::vector<uint8_t> House() {
    constexpr int16_t h = multis::kHouseHalfSize;
    std::vector<uint8_t> out;
    Record(out, 1, 0, 0, 0, 0);  // the house object itself
    for (int16_t i = -h; i <= h; ++i) {
        const bool corner = i == -h || i == h;
        Record(out, corner ? art::kItemWallPost : art::kItemWallWE, i, -h, 0, 1);  // north wall
        if (!corner) Record(out, art::kItemWallNS, -h, i, 0, 1);                   // west wall
    }
    for (int16_t i = -h + 1; i <= h; ++i) Record(out, art::kItemWallNS, h, i, 0, 1);  // east wall
    for (int16_t i = -h; i < h; ++i)
        Record(out, i == 0 ? art::kItemDoorWE : art::kItemWallWE, i, h, 0, 1);  // south wall
    Record(out, art::kItemRoof, 0, 0, 20, 1);
    Record(out, art::kItemBarrel, 1, 1, 0, 0);    // flags 0: no part of the house
    Record(out, art::kItemSign, h + 1, h, 0, 2);  // flags 2: no part of the house
    return out;
}

std::vector<uint8_t> Boat() {
    std::vector<uint8_t> out;
    Record(out, 1, 0, 0, 0, 0);
    for (int16_t y = -2; y <= 2; ++y) Record(out, art::kItemRoof, 0, y, 0, 1);  // the deck
    Record(out, art::kItemWallPost, 0, -2, 3, 1);                               // the mast
    return out;
}

}  // namespace

bool WriteMultis(const std::string& folder) {
    IdxMulWriter multis(std::max<uint32_t>(multis::kHouseId, house::kStaircaseNorth + 3) + 1);
    multis.set(multis::kHouseId, House());
    multis.set(multis::kBoatId, Boat());
    house::AddHouseMultis(multis);
    return multis.write(folder + "/multi.idx", folder + "/multi.mul");
}

}  // namespace mkdata
