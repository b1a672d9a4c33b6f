// "regions.mul" in any of its three layouts (the install gets the newest): named regions
// with six 16-bit values (here the region's bounds and two spare values).
#include <cstring>
#include <filesystem>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/world_layout.h"

namespace mkdata {
namespace {

// Appends exactly 40 bytes whatever the name's length, so the fields after it keep their offsets.
// A shorter name is padded with zeros; one of 40 bytes or more is cut and has no terminating zero.
void PutName(std::vector<uint8_t>& out, const char* name) {
    uint8_t field[40] = {};
    std::memcpy(field, name, std::min<size_t>(std::strlen(name), sizeof(field)));
    out.insert(out.end(), field, field + sizeof(field));
}

}  // namespace

// Each region's first four values are its low x, low y, high x and high y, taken as centre minus
// and plus a half size or radius.
std::vector<RegionEntry> SyntheticRegions() {
    using namespace mkdata::world;
    return {
        {0,
         "Emberfield",
         "Emberfield Square",
         {kStartX - kTownHalfSize, kStartY - kTownHalfSize, kStartX + kTownHalfSize, kStartY + kTownHalfSize, 0, 0}},
        {1,
         "Emberfield Lake",
         "",
         {kStartX + kLakeDx - kLakeRadius, kStartY + kLakeDy - kLakeRadius, kStartX + kLakeDx + kLakeRadius,
          kStartY + kLakeDy + kLakeRadius, 0, 0}},
        {2,
         "Redstone Hill",
         "",
         {kStartX + kHillDx - kHillRadius, kStartY + kHillDy - kHillRadius, kStartX + kHillDx + kHillRadius,
          kStartY + kHillDy + kHillRadius, 0, 0}},
    };
}

std::vector<uint8_t> BuildRegions(RegionsLayout layout, const std::vector<RegionEntry>& regions) {
    std::vector<uint8_t> out;
    // The oldest layout gets no leading mark: its first record starts at byte 0. No record count
    // is written in any layout.
    if (layout == RegionsLayout::Middle) PutU16(out, 0xFACE);
    if (layout == RegionsLayout::Newest) PutU16(out, 0xFACF);
    for (const RegionEntry& r : regions) {
        PutName(out, r.name.c_str());
        PutU16(out, static_cast<uint16_t>(r.index));
        for (int v : r.values) PutU16(out, static_cast<uint16_t>(v));
        PutU32(out, 0);  // read and not kept
        // With six values an oldest record ends here at 40 + 2 + 12 + 4 = 58 bytes. The middle
        // layout adds 45, making 103, and the newest adds valueC and valueD, making 107.
        if (layout == RegionsLayout::Oldest) continue;
        PutName(out, r.secondName.c_str());
        PutU16(out, r.valueA);
        PutU16(out, r.valueB);
        if (layout == RegionsLayout::Newest) PutU16(out, r.valueC);
        PutU8(out, r.flag);
        if (layout == RegionsLayout::Newest) PutU16(out, r.valueD);
    }
    return out;
}

bool WriteRegions(const std::string& folder) {
    return WriteFile((std::filesystem::path(folder) / "regions.mul").string(),
                     BuildRegions(RegionsLayout::Newest, SyntheticRegions()));
}

}  // namespace mkdata
