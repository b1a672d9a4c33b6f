// FIXME: what the world objects, the map manager and the step checks need from parts of the
// program that are not built yet. Every entry has the least body its callers need and is
// kept here so each can be swapped for the real service in one edit; tests set the values
// directly. Replace each with its owner's interface once it lands:
//   gumps owned by an object, missiles                    -> gump layer / effects
//   cliloc names,                                         -> application core
//   character-list flags, out-of-range colouring
#pragma once
#include <cstdint>
#include <string>

#include "core/wide_string.h"

class CObj;
class CGump;
class CMobile;
class CPlayerMobile;

namespace pendingworld {

struct Services {
    uint32_t characterListFlags = 0;
    // Counters of calls whose owners do not exist yet (tests read them).
    int32_t gameAreaClears = 0;
    int32_t rangeColouringUpdates = 0;
    int32_t ownedGumpDeletes = 0;
};

Services& Get();
void Reset();

// ---- gumps ----
void DeleteGumpsOwnedBy(CObj* object);
void ClearGameArea();
void UpdateOutOfRangeColouring();

// ---- application core ----
uint32_t CharacterListFlags();
// The localized text of a cliloc number (empty when there is none).
std::u16string ClilocText(int32_t number);

}  // namespace pendingworld
