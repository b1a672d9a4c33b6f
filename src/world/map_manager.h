// MapManager: the current facet and the player's centre position, and the world around that
// centre built from the map and statics files: land tiles for every cell within 18 tiles of
// the centre (into the 64 x 64 draw window) and statics for the 6 x 6 window of 8 x 8 map
// blocks around it. It answers the map questions of the other parts: land graphic and z of a
// cell, corner heights, raw map and statics blocks, wrap-aware distances and a straight-line
// test through placed objects.
#pragma once
#include <cstdint>

#include "world/map_data.h"

struct MapPoint {
    int16_t x = 0;
    int16_t y = 0;
};
struct MapPoint3 {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

namespace MapManager {

constexpr int32_t kViewRadius = 18;   // land tiles within this many tiles of the centre
constexpr int32_t kWindowBlocks = 6;  // statics window: 6 x 6 map blocks
constexpr int32_t kWindowSlots = kWindowBlocks * kWindowBlocks;
constexpr int32_t kNoWindow = -9999;
constexpr uint16_t kMissingLand = 0x8001;
constexpr uint16_t kOutsideStripLand = 580;
constexpr int32_t kFarDistance = 9999;

void startup();
// Forgets everything (tests restart it); the window's statics are released.
void shutdown();
bool isStarted();

// A facet id outside 0..3 (a server may send one) is refused with a report; nothing changes.
void SetFacet(int32_t facet);
int32_t GetFacet();
void SetCenter(int32_t x, int32_t y, int32_t z, int32_t serverIndex);
// Stores the centre and z only: no screen invalidation, no loading (the view code and tests).
void PlaceCenter(int32_t x, int32_t y, int32_t z);
void MoveCenterBy(int32_t dx, int32_t dy, int32_t z);
void RefreshWindow();
void InvalidateBlocks();
// Runs the statics window for the present centre.
void LoadStatics();

int32_t GetCenterX();
int32_t GetCenterY();
int32_t GetPlayerZ();
int32_t GetServerIndex();
// The current facet's bounds.
int32_t GetMapWidth();
int32_t GetMapHeight();
int32_t GetRWRAP();
int32_t GetBWRAP();
int32_t GetBlocksAcross();
int32_t GetBlocksDown();

int32_t GetDistance(MapPoint a, MapPoint b);
int32_t GetDistanceTo(MapPoint a, int32_t x, int32_t y);

int8_t GetLandZ(int32_t x, int32_t y);
// Corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1); all 0 outside the map. The
// buffer is shared and overwritten by the next call.
const int8_t* GetTileCornerHeights(int32_t x, int32_t y);
uint16_t GetLandGraphic(int32_t x, int32_t y);
// The current facet's map block (or its difference record), decoded; false when missing.
bool GetMapBlock(int32_t block, MapBlock& out);
// Raw bytes of the block's 7-byte static records (only whole records are counted in
// `length`), or null. A block number outside the facet gives null.
const uint8_t* GetStaticBlock(int32_t block, int32_t* length, int32_t* extra);

// True when no placed object strictly between the ends blocks with a flag of `mask`.
bool IsPathClear(MapPoint3 from, MapPoint3 to, uint32_t mask);

// Below-land view cut-off (mode 0 none, 1 below the land at `height`).
int32_t GetBelowLandMode();
int32_t GetBelowLandHeight();

// Statics window state (tests and diagnostics).
int32_t WindowStartX();
int32_t WindowStartY();
const int32_t* WindowSlots();

}  // namespace MapManager
