// FIXME: stand-ins for services of parts not built yet; see pending_world_services.h.
#include "world/pending_world_services.h"

#include <cstring>

#include "platform/clock.h"
#include "world/objects.h"

namespace {

void CopyLanguage(char (&out)[4], const char* code) {
    std::memset(out, 0, sizeof out);
    if (!code) return;
    for (size_t i = 0; i < 3 && code[i]; ++i) out[i] = code[i];
}

}  // namespace

CBarkGump::CBarkGump(CObj* owner, const char* value, uint16_t newHue, uint16_t newFont, CGump* parent, uint32_t newTag)
    : tag(newTag), speaker(owner), anchorGump(parent), eightBit(true), text(value ? value : ""), hue(newHue),
      font(newFont) {
    shownAt = qxp::TickCount();
    lifetime = pendingworld::Get().barkLifetime;
    CopyLanguage(languageCode, "enu");
    if (speaker) {
        older = speaker->overheadTexts;
        if (older) older->newer = this;
        speaker->overheadTexts = this;
    }
}

CBarkGump::CBarkGump(CObj* owner, const char16_t* value, uint16_t newHue, uint16_t newFont, const char* code,
                     CGump* parent)
    : CBarkGump(owner, static_cast<const char*>(nullptr), newHue, newFont, parent, 0) {
    eightBit = false;
    wideText.assign(value ? value : u"");
    CopyLanguage(languageCode, code && *code ? code : "enu");
}

CBarkGump::~CBarkGump() {
    if (newer) newer->older = older;
    else if (speaker && speaker->overheadTexts == this) speaker->overheadTexts = older;
    if (older) older->newer = newer;
    older = newer = nullptr;
    speaker = nullptr;
}

namespace pendingworld {

namespace {
Services g_services;
}

Services& Get() { return g_services; }
void Reset() { g_services = Services{}; }

MultiData* CreateMultiData(CObj*, uint16_t) { return nullptr; }
void DeleteMultiData(CObj*) {}
int32_t PlaceMultiComponents(CObj*, int16_t, int16_t, int16_t) { return 0; }

bool HouseDesignActive() { return g_services.houseDesignActive; }
int32_t HouseDesignFloorZ() { return g_services.houseDesignFloorZ; }

void DeleteGumpsOwnedBy(CObj*) { ++g_services.ownedGumpDeletes; }
void RebuildRadar() { ++g_services.radarRebuilds; }
void ClearGameArea() { ++g_services.gameAreaClears; }
void UpdateOutOfRangeColouring() { ++g_services.rangeColouringUpdates; }

bool IsPrivilegedClient() { return g_services.privilegedClient; }
uint32_t CharacterListFlags() { return g_services.characterListFlags; }
std::u16string ClilocText(int32_t) { return std::u16string(); }

}  // namespace pendingworld
