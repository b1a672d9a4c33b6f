// The privileged editing messages of the test shard: when the player says kEditWord the shard
// sends a tile-data group (0x41, item group 512 with every name kEditedName) and land art
// (0x42, art kEditedArt in one colour). Only an editing client stores them.
#pragma once
#include <cstdint>
#include <vector>

namespace testshard {

constexpr const char* kEditWord = "edit";
constexpr uint32_t kEditedItemGroup = 512;
constexpr const char* kEditedName = "edited tile";
constexpr uint8_t kEditedHeight = 9;
constexpr uint16_t kEditedArt = 3;
constexpr uint16_t kEditedArtPixel = 0x7C00;
constexpr uint32_t kEditedArtBytes = 2048;

std::vector<std::vector<uint8_t>> EditMessages();

}  // namespace testshard
