// The walk's rules half, its step checks: where a step may go and at what height it stands.
// The client half, which gives these to the walk and the path search, is gumps/movement_client.{h,cpp}.
//
// Standing height and step checks: before the player steps, the tiles already loaded decide
// whether the destination can carry the player and at what z it will stand. The rules work
// on a sorted list of the surfaces and blockers of one tile and on the heights of the tile
// the step comes from.
#pragma once
#include <cstdint>

class CDrawItem;

enum class WalkMode : int32_t { Normal = 0, Ghost = 1, Water = 3 };

struct TileSurfaceEntry {
    static constexpr int16_t kBlocks = 1;
    static constexpr int16_t kSurface = 2;
    static constexpr int16_t kStair = 4;
    int16_t kind = 0;
    int16_t z = 0;
    int16_t top = 0;
    int16_t height = 0;
    CDrawItem* object = nullptr;
};

// Unit steps of the eight directions (0 north, clockwise to 7 north-west).
extern const int32_t kDirDx[8];
extern const int32_t kDirDy[8];

namespace Movement {
constexpr int32_t kMaxSurfaces = 256;
// The player's walk mode: ghost when dead, water on the sea mount, ghost for body 987
// unless privileged; else normal.
WalkMode GetWalkMode();
int32_t CollectTileSurfaces(TileSurfaceEntry* out, int32_t x, int32_t y, WalkMode mode);
void GetNeighbourHeights(int32_t* low, int32_t* high, int32_t x, int32_t y, int32_t z, int32_t direction,
                         WalkMode mode);
bool FindStandingZ(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t* out);
// The same with the walk mode given (path finding and tests).
bool FindStandingZ(int32_t x, int32_t y, int32_t z, int32_t direction, WalkMode mode, int32_t* out);
enum class StepCheck { TurnOnly = 0, Full = 1 };
bool CheckStep(int32_t* direction, int32_t* outZ, StepCheck check);
}  // namespace Movement

// A height inside a land tile at a step phase (0 centre, 1 half way, 2 edge) and direction.
int32_t GetZVal(const int8_t corners[4], bool diagonal, int32_t theOffset, int32_t theDir);
