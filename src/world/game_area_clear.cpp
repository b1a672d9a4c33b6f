// FIXME: counters in place of the game area's clearing and the range re-marking; see the header.
#include "world/game_area_clear.h"

namespace pendingworld {

namespace {
Services g_services;
}

Services& Get() { return g_services; }
void Reset() { g_services = Services{}; }

void ClearGameArea() { ++g_services.gameAreaClears; }
void UpdateOutOfRangeColouring() { ++g_services.rangeColouringUpdates; }

}  // namespace pendingworld
