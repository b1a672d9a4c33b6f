// The world-model operations the world, movement and status handlers call, gathered in one
// place: the handlers speak to the object manager and the object classes only through these,
// so the message rules read the same whatever the world's internals look like.
#pragma once
#include <cstdint>

class CObj;
class CDynamicObj;
class CMobile;
class CPlayerMobile;

namespace WorldCalls {

// The object with that serial (the player first), or null.
CObj* FindObject(uint32_t serial);
CMobile* FindMobile(uint32_t serial);
CPlayerMobile* Player();
uint32_t PlayerSerial();

void HandleMove(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, uint16_t x, uint16_t y, int8_t z,
                uint8_t direction, uint16_t hue, uint8_t flags);
void AddToContainer(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, uint16_t x, uint16_t y,
                    uint32_t container, uint16_t hue);
// 1 while a 0x3C message adds its items.
void SetContainerContentsFlag(bool on);
void KeepOverheadTexts(CObj* object);
void ReleaseObject(CObj* object);
void ReleaseContents(CObj* container);
bool HasCorpseLink(uint32_t corpseSerial, uint32_t mobileSerial);

// The drag state of a pick-up.
bool IsItemInHand(CObj* object);
void ClearDragInProgress();
void RestoreDraggedObject();

// A new object of the class its graphic asks for (spellbook, container or plain item).
CDynamicObj* CreateByClass(uint32_t serial, uint16_t graphic, uint16_t amount);
void Equip(CDynamicObj* item, CMobile* mobile, uint8_t layer);
// Sets graphic, draw graphic, hue and draw hue of a worn item from the wire values.
void SetWornLook(CDynamicObj* item, uint16_t graphic, uint16_t hue, bool changeGraphic);
void StoreCorpseLayer(CObj* corpse, uint8_t layer, uint32_t serial);

void PlayDeath(CMobile* mobile, uint32_t corpseSerial, bool flag);
void PlayServerAnimation(CMobile* mobile, uint16_t action, uint16_t valueA, uint16_t valueC, uint16_t valueB,
                         uint8_t flagA, uint8_t flagB);
void SetNotoriety(CMobile* mobile, int32_t value);
void Invalidate(CObj* object);
// The object is drawn again after a change of look or flags.
void Redraw(CObj* object);
void TextOver(CObj* object, const char* text, uint16_t hue, uint16_t font);

// The player's update (0x20): its place, body, hue, flags and facing.
void ApplyPlayerLook(uint16_t body, uint16_t hue, uint8_t flags, uint8_t direction);
void SetPlayerFlags(uint8_t flags);
uint8_t PlayerFlags();
// The flags byte of a mobile message is also the mobile's status (0x04 poisoned, 0x08 the
// yellow bar, 0x10 passes through mobiles). It is taken at once, not with a queued step, so
// the bars show it when the message arrives. True when a known mobile's status changed.
bool SetStatusFlags(uint32_t serial, uint8_t flags);
void SetMapCenter(int32_t x, int32_t y, int32_t z, int32_t facet);
void PlacePlayer(int32_t x, int32_t y, int32_t z);

// Messages sent on the world's behalf.
void SendSingleClick(uint32_t serial);
void SendStatusRequest(uint32_t serial);

}  // namespace WorldCalls
