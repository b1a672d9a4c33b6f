// Graphic numbers of the synthetic world, as the map and tile-data writers use them. The
// land tiles and items that the art writer draws come from its list (graphics_ids.h);
// the items from 0x40 on are the world's additions, which have no image of their own yet.
// Land graphics are art ids 0..0x3fff; an item graphic g is art id 0x4000 + g. Texture
// ids name the textures of sloped land.
#pragma once
#include <cstdint>

#include "mkdata/graphics_ids.h"

namespace mkdata::art {

// Land graphics.
constexpr uint16_t kLandVoid = gfx::kLandVoid;  // cells of blocks never written (file holes)
constexpr uint16_t kLandGrass = gfx::kLandGrass;
constexpr uint16_t kLandDirt = gfx::kLandDirt;
constexpr uint16_t kLandSand = gfx::kLandSand;
constexpr uint16_t kLandWater = gfx::kLandWater;
constexpr uint16_t kLandRock = gfx::kLandStone;
constexpr uint16_t kLandCobble = gfx::kLandCobbles;
constexpr uint16_t kLandFloorBoards = gfx::kLandFloorBoards;  // inside the houses
constexpr uint16_t kLandOutside = 580;  // shown for cells outside the map's unwrapped strip

// Textures of the land graphics that can slope (0 = always drawn flat).
constexpr uint16_t kTexGrass = 1;
constexpr uint16_t kTexSand = 2;
constexpr uint16_t kTexDirt = 3;
constexpr uint16_t kTexRock = 4;

// Item graphics.
constexpr uint16_t kItemWallWE = gfx::kItemStoneWallSouth;     // wall running west-east (along x)
constexpr uint16_t kItemWallNS = gfx::kItemStoneWallEast;      // wall running north-south (along y)
constexpr uint16_t kItemWallPost = gfx::kItemStoneWallCorner;  // corner of a house
constexpr uint16_t kItemTree = gfx::kItemTreeOak;
constexpr uint16_t kItemPine = gfx::kItemTreePine;
constexpr uint16_t kItemBush = gfx::kItemBush;  // foliage
constexpr uint16_t kItemBoulder = gfx::kItemRock;
constexpr uint16_t kItemBarrel = gfx::kItemBarrel;
constexpr uint16_t kItemChest = gfx::kItemChest;  // a container
constexpr uint16_t kItemTable = gfx::kItemTable;
constexpr uint16_t kItemLamp = gfx::kItemLamp;  // a light source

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
