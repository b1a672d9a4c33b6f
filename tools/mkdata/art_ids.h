// Graphic numbers of the synthetic world. The map and tile-data writers place these
// graphics; the art writer draws an image for each of them. Land graphics are art ids
// 0..0x3fff; an item graphic g is art id 0x4000 + g. The numbers shared with the art
// writer's own list of graphics (land 0..9, items 0x10..0x36) are the same as there;
// the items from 0x40 on are the world's additions. Texture ids name the textures of
// sloped land.
#pragma once
#include <cstdint>

namespace mkdata::art {

// Land graphics.
constexpr uint16_t kLandVoid = 0;         // cells of blocks never written (file holes)
constexpr uint16_t kLandGrass = 3;
constexpr uint16_t kLandDirt = 4;
constexpr uint16_t kLandSand = 5;
constexpr uint16_t kLandWater = 6;
constexpr uint16_t kLandRock = 7;
constexpr uint16_t kLandCobble = 8;
constexpr uint16_t kLandFloorBoards = 9;  // inside the houses
constexpr uint16_t kLandOutside = 580;    // shown for cells outside the map's unwrapped strip

// Textures of the land graphics that can slope (0 = always drawn flat).
constexpr uint16_t kTexGrass = 1;
constexpr uint16_t kTexSand = 2;
constexpr uint16_t kTexDirt = 3;
constexpr uint16_t kTexRock = 4;

// Item graphics.
constexpr uint16_t kItemWallWE = 0x10;    // wall running west-east (along x)
constexpr uint16_t kItemWallNS = 0x11;    // wall running north-south (along y)
constexpr uint16_t kItemWallPost = 0x12;  // corner of a house
constexpr uint16_t kItemTree = 0x20;
constexpr uint16_t kItemPine = 0x21;
constexpr uint16_t kItemBush = 0x22;      // foliage
constexpr uint16_t kItemBoulder = 0x23;
constexpr uint16_t kItemBarrel = 0x30;
constexpr uint16_t kItemChest = 0x31;     // a container
constexpr uint16_t kItemTable = 0x35;
constexpr uint16_t kItemLamp = 0x36;      // a light source

// The world's additions.
constexpr uint16_t kItemRoof = 0x40;
constexpr uint16_t kItemDoorWE = 0x41;    // door in a west-east wall
constexpr uint16_t kItemWindowNS = 0x42;  // window in a north-south wall
constexpr uint16_t kItemSign = 0x43;
constexpr uint16_t kItemStairs = 0x44;
constexpr uint16_t kItemFlowers = 0x45;
constexpr uint16_t kItemFountain = 0x48;  // animated: its frames are kItemFountain + 0..3
constexpr int kFountainFrames = 4;

}  // namespace mkdata::art
