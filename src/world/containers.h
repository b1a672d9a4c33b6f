// Containers, equipment and corpses: how an object enters a container or a mobile's layer, how
// a few kinds of container keep their contents sorted, whether an object is within the player's
// reach, and the corpse links through which a dying mobile hands over to its corpse.
#pragma once
#include <cstdint>

class CObj;
class CDynamicObj;
class CContainerObj;
class CCorpse;
class CMobile;

// Container graphics whose contents are kept sorted.
constexpr uint16_t kVendorStockGraphic = 11000;  // by x, ascending
constexpr uint16_t kYSortedGraphic = 4006;       // by y, highest first

// Puts a detached object at (x, y, z) inside the container (x and y: position in the container
// window). Refused (false, reported) when the object is the container itself, the player, or
// would contain its own container.
bool PlaceInContainer(CObj* object, CContainerObj* container, int16_t x, int16_t y, int16_t z);

// Unlinks an item of a vendor's stock that goes straight back into the same stock: the shops
// are told once, by the placement, instead of first losing the ware from their lists.
void UnlinkForRestock(CDynamicObj* item);

// Puts a detached object in the mobile's layer slot. Layer 1 or 2 arms the mobile, 25 mounts it,
// 0 is stored without anything else. Refused for a layer outside 0..29 or an object that is a
// mobile.
bool Equip(CDynamicObj* object, CMobile* mobile, int32_t layer);

// Within the player's reach: within 3 tiles (measured from the outermost container) and a clear
// line of sight from the object to the player's eyes.
bool IsInRange(const CObj* object);

namespace CObjectManager {
// Set while a 0x3C message adds its items.
void SetContainerContentsFlag(bool on);
bool ContainerContentsFlag();
// Messages 0x25 and 0x3C: makes the object anew inside the container. Null when the container
// is unknown, not a container, or the placement would be a cycle.
CObj* AddToContainer(uint32_t serial, uint16_t graphic, int8_t increment, uint16_t amount, int16_t x, int16_t y,
                     uint32_t containerSerial, uint16_t hue);
}  // namespace CObjectManager

// The pending death of a mobile: its corpse's serial, its own serial with bit 31 set, its
// direction and the fall variant.
struct CorpseLink {
    uint32_t corpseSerial = 0;
    uint32_t markedSerial = 0;
    uint32_t direction = 0;
    uint32_t fallVariant = 0;
};

namespace CorpseLinks {
// A server can announce deaths without ever sending the corpses; the oldest link is dropped
// (reported) when this many are pending.
constexpr int32_t kMaxLinks = 256;
int32_t Count();
const CorpseLink* At(int32_t index);
void Clear();
}  // namespace CorpseLinks
// The marked mobiles are those the links above keep until their corpses take their place.
// `ResetMarkedMobiles` empties the list at start-up. `FreeMarkedMobiles`, when war mode is asked
// for, resolves every link at once (each corpse is shown as its mobile fell) and keeps the dying
// mobiles: each still goes at the end of its death action, link or no link.
void ResetMarkedMobiles();
void FreeMarkedMobiles();

// The index of an existing link for the corpse, else appends one and returns the new count.
int32_t AddCorpseLink(uint32_t corpseSerial, uint32_t markedSerial, uint32_t direction, uint32_t fallVariant);
bool HasCorpseLink(uint32_t corpseSerial, uint32_t markedSerial);
CObj* FindLinkedCorpse(uint32_t markedSerial);
void ResolveCorpseLinks(uint32_t corpseSerial, uint32_t markedSerial, bool keepMobile);
// Message 0xAF: marks the mobile as dying, links its corpse and plays its death action.
void PlayDeath(CMobile* mobile, uint32_t corpseSerial, bool fallVariant);

// Message 0x89: names the item a corpse's body wears in a layer (0..25); false when refused.
bool SetCorpseLayer(CCorpse* corpse, int32_t layer, CObj* item);
// The item of a corpse layer while it still lies in the corpse; null otherwise.
CObj* CorpseLayerItem(const CCorpse* corpse, int32_t layer);
