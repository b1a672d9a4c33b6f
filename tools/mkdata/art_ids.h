// Graphic numbers of the synthetic world. The map and tile-data writers place these
// graphics; the art writer draws an image for each of them. Land graphics are art ids
// 0..0x3fff; an item graphic g is art id 0x4000 + g. Texture ids name the textures of
// sloped land.
#pragma once
#include <cstdint>

namespace mkdata::art {

// Land graphics.
constexpr uint16_t kLandVoid = 0;        // cells of blocks never written (file holes)
constexpr uint16_t kLandGrass = 3;
constexpr uint16_t kLandGrass2 = 4;      // a second grass for variety
constexpr uint16_t kLandSand = 22;
constexpr uint16_t kLandDirt = 113;
constexpr uint16_t kLandWater = 168;
constexpr uint16_t kLandRock = 556;
constexpr uint16_t kLandOutside = 580;   // shown for cells outside the map's unwrapped strip
constexpr uint16_t kLandCobble = 1000;

// Textures of the land graphics that can slope (0 = drawn flat always).
constexpr uint16_t kTexGrass = 1;
constexpr uint16_t kTexSand = 2;
constexpr uint16_t kTexDirt = 3;
constexpr uint16_t kTexRock = 4;

// Item graphics.
constexpr uint16_t kItemWallPost = 256;     // corner of a house
constexpr uint16_t kItemWallNS = 257;       // wall running north-south (west and east sides)
constexpr uint16_t kItemWallWE = 258;       // wall running west-east (north and south sides)
constexpr uint16_t kItemWindowNS = 259;
constexpr uint16_t kItemWindowWE = 260;
constexpr uint16_t kItemFloor = 1200;
constexpr uint16_t kItemRoof = 1400;
constexpr uint16_t kItemDoorWE = 1701;      // door in a west-east wall
constexpr uint16_t kItemStairs = 1900;
constexpr uint16_t kItemFence = 2100;
constexpr uint16_t kItemBoulder = 2270;
constexpr uint16_t kItemChest = 2475;       // a container
constexpr uint16_t kItemLampPost = 2800;    // a light source
constexpr uint16_t kItemFountain = 2900;    // animated: frames are kItemFountain + 0..3
constexpr int kFountainFrames = 4;
constexpr uint16_t kItemSign = 2980;
constexpr uint16_t kItemTreeTrunk = 3000;
constexpr uint16_t kItemTreeLeaves = 3001;  // foliage
constexpr uint16_t kItemBush = 3002;        // foliage
constexpr uint16_t kItemFlowers = 3100;

}  // namespace mkdata::art
