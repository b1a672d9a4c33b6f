// The test shard's item property lists for the player's backpack: with the option on, the
// character list switches the client's newer features on (flag bit 5) and every item in the
// backpack gets its property list (0xD6) as the player enters the world.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testshard/shard_world.h"

namespace testshard {

// The character-list flag of the newer features.
constexpr uint32_t kNewerFeaturesFlag = 0x20;
constexpr uint32_t kBackpackPropsRevision = 1;

// The name the property list gives an item of this graphic.
std::u16string BackpackItemName(uint16_t graphic);
// One 0xD6 per item: its name line, its weight and, for a weapon, its durability.
std::vector<std::vector<uint8_t>> BackpackPropertyLists(const std::vector<ShardWorld::Item>& items);

}  // namespace testshard
