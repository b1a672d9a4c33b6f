// FIXME: the game area's clearing when the view drops below the land, and the re-marking of
// objects that cross the update range's edge after a step (InvalidateRangeChanges): both wait
// for their owner in the game-area picture; until then the map window only counts the calls.
#pragma once
#include <cstdint>

namespace pendingworld {

struct Services {
    int32_t gameAreaClears = 0;
    int32_t rangeColouringUpdates = 0;
};

Services& Get();
void Reset();

void ClearGameArea();
void UpdateOutOfRangeColouring();

}  // namespace pendingworld
