// FIXME: the world calls while the object manager and the world objects are not in the
// tree: the player is the session core's player record (serial, place, facing, body) moved
// through the walk code's world, no server object is known yet (every lookup answers none,
// so the object handlers change nothing), and the messages the world sends go out through
// the builders. Replace each body with the object manager's operation as it lands.
#include "net/world_calls.h"

#include "core/app.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "world/movement.h"

namespace WorldCalls {
namespace {
uint8_t g_playerFlags = 0;
}

CObj* FindObject(uint32_t) { return nullptr; }
CMobile* FindMobile(uint32_t) { return nullptr; }
CPlayerMobile* Player() { return nullptr; }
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
void SetNotoriety(CMobile*, int32_t) {}
void Invalidate(CObj*) {}
void Redraw(CObj*) {}
void TextOver(CObj*, const char*, uint16_t, uint16_t) {}

void ApplyPlayerLook(uint16_t body, uint16_t, uint8_t flags, uint8_t direction) {
    CApp::State& s = CApp::state();
    s.playerBody = body & 0x3FFF;
    s.playerDirection = direction & 7;
    g_playerFlags = flags;
    Movement::GetWorld().SetPlayerFacing(direction & 7);
}
void SetPlayerFlags(uint8_t flags) { g_playerFlags = flags; }
uint8_t PlayerFlags() { return g_playerFlags; }
void SetMapCenter(int32_t x, int32_t y, int32_t z, int32_t) { Movement::GetWorld().SetMapCenter(x, y, z); }
void PlacePlayer(int32_t x, int32_t y, int32_t z) { Movement::GetWorld().SetPlayerPosition(x, y, z); }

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
