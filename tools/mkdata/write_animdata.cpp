// "animdata.mul": 2048 blocks of a 4-byte header and 8 entries of 68 bytes (64 frame
// offsets, current frame, frame count, frame interval, start interval). The fountain of
// the town is the animated graphic of the synthetic world.
#include <filesystem>

#include "mkdata/effect_art.h"
#include "mkdata/art_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {
namespace {

constexpr size_t kEntry = 68;
constexpr size_t kBlock = 4 + 8 * kEntry;

size_t EntryOffset(uint16_t graphic) { return (graphic / 8) * kBlock + 4 + (graphic % 8) * kEntry; }

}  // namespace

std::vector<uint8_t> BuildAnimData() {
    std::vector<uint8_t> file(2048 * kBlock, 0);
    uint8_t* e = file.data() + EntryOffset(art::kItemFountain);
    for (int f = 0; f < art::kFountainFrames; ++f) e[f] = static_cast<uint8_t>(f);
    e[64] = 0;                                           // current frame
    e[65] = static_cast<uint8_t>(art::kFountainFrames);  // frame count
    e[66] = kFountainFrameInterval;
    e[67] = kFountainStartInterval;
    fx::AddEffectAnimData(file);
    return file;
}

bool WriteAnimData(const std::string& folder) {
    return WriteFile((std::filesystem::path(folder) / "animdata.mul").string(), BuildAnimData());
}

}  // namespace mkdata
