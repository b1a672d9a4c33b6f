// Graphic numbers of the synthetic world, as the map and tile-data writers use them. Every
// one of them is drawn by the art writer under its number in graphics_ids.h.
// Land graphics are art ids 0..0x3fff; an item graphic g is art id 0x4000 + g. Texture
// ids name the textures of sloped land in "texmaps.mul"; in this install a land graphic's
// texture id is the land graphic itself.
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
constexpr uint16_t kLandOutside = gfx::kLandOutside;          // shown for cells outside the map's unwrapped strip

// Textures of the land graphics that can slope (0 = always drawn flat).
constexpr uint16_t kTexGrass = gfx::kLandGrass;
constexpr uint16_t kTexSand = gfx::kLandSand;
constexpr uint16_t kTexDirt = gfx::kLandDirt;
constexpr uint16_t kTexRock = gfx::kLandStone;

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

// The town's buildings and decorations.
constexpr uint16_t kItemRoof = gfx::kItemRoof;
constexpr uint16_t kItemDoorWE = gfx::kItemDoorWE;      // door in a west-east wall
constexpr uint16_t kItemWindowNS = gfx::kItemWindowNS;  // window in a north-south wall
constexpr uint16_t kItemSign = gfx::kItemSign;
constexpr uint16_t kItemStairs = gfx::kItemStairs;
constexpr uint16_t kItemFlowers = gfx::kItemFlowers;
constexpr uint16_t kItemFountain = gfx::kItemFountain;  // animated: its frames are kItemFountain + 0..3
constexpr int kFountainFrames = gfx::kFountainFrames;

}  // namespace mkdata::art
