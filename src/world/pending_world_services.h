// FIXME: what the world objects, the map manager and the step checks need from parts of the
// program that are not built yet. Every entry has the least body its callers need and is
// kept here so each can be swapped for the real service in one edit; tests set the values
// directly. Replace each with its owner's interface once it lands:
//   multi data and component placement                    -> multis (a later world issue)
//   house design active / floor z                         -> house customization (dialogs)
//   CBarkGump (text gumps over objects)                   -> speech gumps (the speech issue)
//   gumps owned by an object, missiles                    -> gump layer / effects
//   radar rebuild                                         -> radar
//   cliloc names, privileged client,                      -> application core
//   character-list flags, out-of-range colouring
#pragma once
#include <cstdint>
#include <string>

#include "core/wide_string.h"

class CObj;
class CGump;
class CMobile;
class CPlayerMobile;
struct MultiData;

// Stand-in for the speech gump over a world object: only what the world model reads and
// writes (tag, the two timing values, texts, hue, font) and the object's chain. A new text
// goes at the head of its speaker's chain (the newest); `older` leads to the tail.
class CBarkGump {
public:
    // Links at the head of the speaker's chain (when there is a speaker) and stamps the
    // creation time.
    CBarkGump(CObj* speaker, const char* text, uint16_t hue, uint16_t font, CGump* parent, uint32_t tag);
    CBarkGump(CObj* speaker, const char16_t* text, uint16_t hue, uint16_t font, const char* languageCode,
              CGump* parent);
    // Leaves the speaker's chain.
    virtual ~CBarkGump();
    CBarkGump(const CBarkGump&) = delete;
    CBarkGump& operator=(const CBarkGump&) = delete;

    uint32_t GetTag() const { return tag; }
    bool IsEightBit() const { return eightBit; }

    uint32_t shownAt = 0;    // ms, the program's tick
    uint32_t lifetime = 0;   // ms
    uint32_t tag = 0;
    CBarkGump* older = nullptr;
    CBarkGump* newer = nullptr;
    CObj* speaker = nullptr;
    CGump* anchorGump = nullptr;
    bool eightBit = true;
    std::string text;
    CWideString wideText;
    char languageCode[4] = {};
    uint16_t hue = 0;
    uint16_t font = 0;
};

namespace pendingworld {

struct Services {
    bool houseDesignActive = false;
    int32_t houseDesignFloorZ = 0;
    bool privilegedClient = false;
    uint32_t characterListFlags = 0;
    // Counters of calls whose owners do not exist yet (tests read them).
    int32_t radarRebuilds = 0;
    int32_t gameAreaClears = 0;
    int32_t rangeColouringUpdates = 0;
    int32_t ownedGumpDeletes = 0;
    // Lifetime of a new text gump (ms).
    uint32_t barkLifetime = 5000;
};

Services& Get();
void Reset();

// ---- multis ----
// The component list of multi `graphic` for its owner, or null (none exist yet).
MultiData* CreateMultiData(CObj* owner, uint16_t graphic);
void DeleteMultiData(CObj* owner);
int32_t PlaceMultiComponents(CObj* owner, int16_t x, int16_t y, int16_t z);

// ---- house customization ----
bool HouseDesignActive();
int32_t HouseDesignFloorZ();

// ---- gumps ----
void DeleteGumpsOwnedBy(CObj* object);
void RebuildRadar();
void ClearGameArea();
void UpdateOutOfRangeColouring();

// ---- application core ----
bool IsPrivilegedClient();
uint32_t CharacterListFlags();
// The localized text of a cliloc number (empty when there is none).
std::u16string ClilocText(int32_t number);

}  // namespace pendingworld
