// FIXME: stand-ins for services of parts not built yet; see pending_world_services.h.
#include "world/pending_world_services.h"

#include <cstring>

#include "platform/clock.h"
#include "world/objects.h"

namespace pendingworld {

namespace {
Services g_services;
}

Services& Get() { return g_services; }
void Reset() { g_services = Services{}; }

void DeleteGumpsOwnedBy(CObj*) { ++g_services.ownedGumpDeletes; }
void ClearGameArea() { ++g_services.gameAreaClears; }
void UpdateOutOfRangeColouring() { ++g_services.rangeColouringUpdates; }

uint32_t CharacterListFlags() { return g_services.characterListFlags; }
std::u16string ClilocText(int32_t) { return std::u16string(); }

}  // namespace pendingworld
