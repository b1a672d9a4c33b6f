// The effect shows of the test shard: visual effects between the player and the guard,
// lightning, an effect sequence, rain, snow, storms and light levels, sent when a test asks
// (TestShard::RequestEffect) or the player says the show's word.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testshard/shard_world.h"

namespace testshard {

enum class EffectShow : uint8_t {
    Bolt,       // "bolt": a hued bolt flies from the player to the guard and explodes there
    Boom,       // "boom": an explosion beside the guard and a blended spark on it
    Lightning,  // "lightning": lightning strikes the guard
    Sequence,   // "sequence": a recorded bolt from the player's place to the guard's, played twice
    Rain,       // "rain"
    Snow,       // "snow"
    Storm,      // "storm": a fierce storm, then a flash
    Dark,       // "dark": overall light level 20
    Bright,     // "bright": full daylight
    Drag,       // "drag": a dragged bolt from the player to the guard
    Showcase,   // "showcase": the bolt, the boom and the lightning together
};

// The show a spoken word asks for.
bool EffectShowOfWord(const std::string& word, EffectShow* show);
// The messages of a show (the player and guard as the world has them now).
std::vector<WireMessage> EffectShowMessages(EffectShow show, const ShardWorld& world, uint32_t playerSerial);

}  // namespace testshard
