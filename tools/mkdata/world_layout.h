// Where the synthetic world's town lies: the start position on facet 0 (the town square),
// and the written patch of map around it. The test shard puts new players here and the
// tests look for the town's landmarks relative to it.
#pragma once

namespace mkdata::world {

constexpr int kStartFacet = 0;
constexpr int kStartX = 1496;
constexpr int kStartY = 1624;
constexpr int kStartZ = 0;

// Map blocks within this many tiles of the start are written on facet 0; everything
// else is a hole in the sparse file (land graphic 0, z 0, no statics).
constexpr int kWrittenRadius = 64;

// Landmarks, relative to the start.
constexpr int kTownHalfSize = 20;                             // flat town square of 41 by 41 tiles
constexpr int kFountainDx = 2, kFountainDy = -2;              // the animated fountain
constexpr int kLakeDx = -40, kLakeDy = 8, kLakeRadius = 14;   // water; sand shore 2 tiles wide
constexpr int kHillDx = 40, kHillDy = -20, kHillRadius = 18;  // sloped ground, rock on top
constexpr int kHillZPerTile = 2;                              // rise per tile towards the top

// Houses: x0, y0 (north-west corner) relative to the start, 5 by 5 tiles, walls 20 high,
// a doorway in the middle of the south wall, roof at z 20. The map leaves the doorway empty:
// its door is an object of the server, which opens and closes it.
struct House {
    int dx;
    int dy;
};
constexpr House kHouses[] = {{6, -10}, {-10, -10}, {6, 6}};
constexpr int kHouseSize = 5;
constexpr int kWallHeight = 20;
constexpr int kDoorwayDx = kHouseSize / 2, kDoorwayDy = kHouseSize - 1;  // from the house's corner

// Facets 2 and 3 get a small grass patch with a few trees around their map's centre.
constexpr int kSmallFacetPatchRadius = 16;

}  // namespace mkdata::world
