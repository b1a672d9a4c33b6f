// The world effects' art of the synthetic install: a bolt that turns through its frames by
// its tile-data frame count, a spark that animates by its animation-data entry, the two
// explosions, the lightning frames and the snowflake art of the weather.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "mkdata/graphics_encode.h"

namespace mkdata::fx {

// Item graphics (art id 0x4000 + graphic).
inline constexpr uint16_t kBolt = 14040;  // frames 14040..14043 by its tile-data count
inline constexpr int kBoltFrames = 4;
inline constexpr uint16_t kSpark = 14050;  // frames 14050..14053 by its animation-data entry
inline constexpr int kSparkFrames = 4;
inline constexpr uint8_t kSparkInterval = 2;
inline constexpr uint16_t kExplosion = 14001;  // where a moving effect ends at a place
inline constexpr uint16_t kExplosionAtMobile = 14027;
inline constexpr int kExplosionFrames = 9;
// Gump art.
inline constexpr int32_t kLightningFirst = 20000;  // 20000..20009
inline constexpr int kLightningFrames = 10;
inline constexpr int32_t kSnowArt = 6000;
inline constexpr int32_t kSnowArtLarge = 6001;

void AddEffectArt(std::map<int32_t, std::vector<uint8_t>>& art);
void AddEffectGumpPictures(std::map<int32_t, Picture>& gumps);
// Tile data of the effect graphics: put(graphic, animated (it has an animation-data entry),
// quality (the frame count), name).
void AddEffectTiles(const std::function<void(uint16_t, bool, uint8_t, const char*)>& put);
// The spark's entry in the bytes of "animdata.mul".
void AddEffectAnimData(std::vector<uint8_t>& animdata);

}  // namespace mkdata::fx
