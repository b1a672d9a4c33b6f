// The world calls over the world objects: lookups and world-object updates go to the object
// manager. FIXME: moving, containing, equipping, releasing and creating by class still have no body;
// the object manager's operations for them take other arguments (serials, increments) and
// need more than a direct call. The player's serial, place, facing and body are also kept in
// the session core's player record.
#include "net/world_calls.h"

#include "core/app.h"
#include "graphics/draw_item.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "world/art_table.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/overhead_text.h"
#include "world/pending_world_services.h"

namespace WorldCalls {
namespace {
uint8_t g_playerFlags = 0;  // while there is no player object
}

CObj* FindObject(uint32_t serial) { return CObjectManager::FindObject(serial); }

CMobile* FindMobile(uint32_t serial) {
    CObj* o = FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CPlayerMobile* Player() { return CObjectManager::GetPlayer(); }
uint32_t PlayerSerial() { return CApp::state().playerSerial; }

void HandleMove(uint32_t, uint16_t, uint8_t, uint16_t, uint16_t, uint16_t, int8_t, uint8_t, uint16_t, uint8_t) {}
void AddToContainer(uint32_t, uint16_t, uint8_t, uint16_t, uint16_t, uint16_t, uint32_t, uint16_t) {}
void SetContainerContentsFlag(bool) {}
void KeepOverheadTexts(CObj*) {}
void ReleaseObject(CObj*) {}
void ReleaseContents(CObj*) {}
bool HasCorpseLink(uint32_t, uint32_t) { return false; }
bool IsItemInHand(CObj*) { return false; }
void ClearDragInProgress() {}
void RestoreDraggedObject() {}
CDynamicObj* CreateByClass(uint32_t, uint16_t, uint16_t) { return nullptr; }
void Equip(CDynamicObj*, CMobile*, uint8_t) {}
void SetWornLook(CDynamicObj*, uint16_t, uint16_t, bool) {}
void StoreCorpseLayer(CObj*, uint8_t, uint32_t) {}
void PlayDeath(CMobile*, uint32_t, bool) {}
void PlayServerAnimation(CMobile*, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t) {}
void SetNotoriety(CMobile* mobile, int32_t value) {
    if (mobile) mobile->SetNotoriety(value);
}
void Invalidate(CObj* object) { InvalidateDrawItem(object); }
void Redraw(CObj* object) { InvalidateDrawItem(object); }
void TextOver(CObj* object, const char* text, uint16_t hue, uint16_t font) {
    if (object) AddOverheadText(object, text, hue, font, nullptr, 0);
}

void ApplyPlayerLook(uint16_t body, uint16_t hue, uint8_t flags, uint8_t direction) {
    CApp::State& s = CApp::state();
    s.playerBody = body & 0x3FFF;
    s.playerDirection = direction & 7;
    g_playerFlags = flags;
    CPlayerMobile* p = Player();
    if (!p) return;
    const bool linked = p->inList != 0;
    if (linked) p->RemoveFromDrawList();
    p->graphic = body & 0x3FFF;
    p->direction = direction & 7;
    p->hue = MakeHue(hue);
    const ArtTable* art = GetArtTable(ArtTableId::Art);
    const uint16_t id = static_cast<uint16_t>(p->graphic + 0x4000);
    if (art && art->Has(id)) {
        p->drawGraphic = static_cast<uint16_t>(art->Remap(id, 0) & 0x3FFF);
        p->drawHue = hue == 0 ? static_cast<uint16_t>(art->GetHue(id)) : MakeHue(hue);
    } else {
        p->drawGraphic = p->graphic;
        p->drawHue = MakeHue(hue);
    }
    SetServerFlags(p, flags);
    if (linked) p->AddToDrawList();
}
void SetPlayerFlags(uint8_t flags) {
    g_playerFlags = flags;
    CPlayerMobile* p = Player();
    if (!p) return;
    const bool linked = p->inList != 0;
    if (linked) p->RemoveFromDrawList();
    SetServerFlags(p, flags);
    if (linked) p->AddToDrawList();
}
uint8_t PlayerFlags() { return Player() ? Player()->serverFlags : g_playerFlags; }
void SetMapCenter(int32_t x, int32_t y, int32_t z, int32_t facet) {
    if (MapManager::isStarted()) MapManager::SetCenter(x, y, z, facet);
    else Movement::GetWorld().SetMapCenter(x, y, z);
}
void PlacePlayer(int32_t x, int32_t y, int32_t z) {
    CApp::State& s = CApp::state();
    s.playerX = x;
    s.playerY = y;
    s.playerZ = z;
    CPlayerMobile* p = Player();
    if (!p) return;
    const bool linked = p->inList != 0;
    if (linked) p->RemoveFromDrawList();
    p->x = static_cast<int16_t>(x);
    p->y = static_cast<int16_t>(y);
    p->z = static_cast<int16_t>(static_cast<int8_t>(z));
    if (linked) p->AddToDrawList();
}

void SendSingleClick(uint32_t serial) {
    PacketBuffer msg;
    BuildSingleClick(msg, serial);
    SendPacket(msg);
}

void SendStatusRequest(uint32_t serial) {
    PacketBuffer msg;
    BuildStatusRequest(msg, 4, serial);
    SendPacket(msg);
}

}  // namespace WorldCalls
