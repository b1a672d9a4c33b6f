// CObjectManager: the module through which the game server's object messages change the world
// (create, move, reclassify on creation, contain, equip, delete), through which the player picks
// objects up and drops them, and through which the world is cleared on relogin. The world lists
// themselves live with the objects (WorldLists); this module owns what they mean.
//
// Every server message is hostile: a serial that would make a container hold itself, hold the
// player or form a cycle is refused, layers are checked against their slots, and the player
// object is never released by a server message.
#pragma once
#include <cstdint>
#include <functional>

class CObj;
class CDynamicObj;
class CContainerObj;
class CMobile;
class CPlayerMobile;
class PacketBuffer;

// What GetObject remembers of the picked-up object until the drop code consumes it.
struct DragState {
    bool active = false;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint16_t graphic = 0;
    uint16_t drawGraphic = 0;
    int8_t increment = 0;
    uint32_t serial = 0;
    uint16_t hue = 0;
    uint16_t drawHue = 0;
    uint16_t amount = 0;
    uint8_t serverFlags = 0;
    uint32_t tileFlags = 0;
    uint32_t previousContainer = 0;  // serial of the container it lay in, 0 when none
    uint32_t previousMobile = 0;     // serial of the mobile that wore it, 0 when none
    uint16_t previousLayer = 0;
};

namespace CObjectManager {

constexpr uint32_t kItemSerialBit = 0x40000000;
constexpr uint32_t kDeadMarkBit = 0x80000000;
constexpr uint16_t kMultiGraphicBase = 0x4000;
constexpr uint16_t kCorpseGraphic = 8198;
constexpr int32_t kMobileLayers = 30;
constexpr int32_t kCorpseLayers = 26;
constexpr int32_t kKeptPlayerLayerFirst = 26;  // layers 26..29 of the player survive ClearWorld

// Empties the lists, the drag state and the corpse links; Mark("CObjectManager").
void startup();
// Releases every object still alive except the player (which its owner deletes) and forgets
// the lists.
void shutdown();
bool isStarted();

CPlayerMobile* GetPlayer();
void SetPlayer(CPlayerMobile* player);
// The player object exists and is placed in the world.
bool PlayerInWorld();
// The player object exists and its war flag is set.
bool PlayerInWarMode();
// The serial of the player's current opponent (0: none), which the drawing highlights.
uint32_t CurrentOpponent();

// The player when its serial matches, else the first object of the dynamic-object list with
// that serial, else null. A dying mobile (bit 31 added to its serial) is not found by its old
// serial.
CDynamicObj* FindObject(uint32_t serial);
// The newest placed object at tile (x, y) whose z .. z + height - 1 holds z.
CObj* FindObjectAt(int32_t x, int32_t y, int32_t z);
// The top of what stands at (x, y): land (unless below-land view) and every visible object.
int32_t GetTopZAt(int32_t x, int32_t y);

// A world-item or mobile update (messages 0x1A, 0x77, 0x78, 0xD2, 0xD3).
void HandleMove(uint32_t serial, uint16_t graphic, int8_t increment, uint16_t amount, int32_t x, int32_t y, int8_t z,
                uint8_t direction, uint16_t hue, uint8_t flags);
// After the update range shrank: multi components follow the 18-tile window, dynamic objects
// outside the update range are released.
void DropOutOfRangeObjects();
// Once per world step: multi components and out-of-range objects as DropOutOfRangeObjects,
// then every placed mobile glides one frame along its queued steps (or, standing, turns idle
// and now and then plays an idle action), then the animated tiles advance one tick.
void UpdateMovement();
// Relogin and server switch: every object but the player and its layers 26..29 goes.
void ClearWorld();
// The last step of ClearWorld alone, for a caller that knows no object is left for ClearWorld
// to release: the multi parts that lie nowhere, the corpse links, a drag and a pick-up
// waiting for its answer go.
void ClearWorldBookkeeping();
// Facet change: the world light inputs and the player's personal light go to 0, the player
// leaves the world, every static is released, the map window is forgotten and the walk queue
// emptied.
void ClearWorldView();
// The delete message (0x1D): releases the object unless it is the player or a mobile whose
// death is still being played. False when nothing was released.
bool DeleteObject(uint32_t serial);
// The equip message (0x2E): makes the item anew on the mobile's layer. False (and reported)
// when the layer is outside 1..29, the wearer is not a mobile or the item is not an item.
bool HandleEquip(uint32_t serial, uint16_t graphic, uint8_t layer, uint32_t mobileSerial, uint16_t hue);

// Picks the object up: amount 0 means the whole object (a pile of several asks for the amount
// first). Sends the pick-up message and releases the object at once.
void GetObject(CObj* object, uint16_t amount);
const DragState& GetDragState();
void ClearDragState();
// The item has left the hand (dropped, or its drag gump went): the held flag clears, the rest of
// the record stays for a late refusal of the pick-up.
void ReleaseHeld();
// Drops the dragged object into a container (automation layer): drop message with -1, -1, 255.
bool DropIntoObject(uint32_t targetSerial);
// Drops the dragged object on the ground at (x, y, z), or on an object (target serial).
bool DropAt(int32_t x, int32_t y, int32_t z, uint32_t targetSerial);
// The use message (0x06).
void SendUse(const CObj* object);
// A double click on an object: scrolls ask what to read them on, an open map comes to the
// front, anything else is used. Only server objects can be used.
void DoubleClick(CObj* object);
// A single click on a static shows its name over it (server objects get theirs from the
// server).
void ShowNameLabel(CObj* object);
// The object last double-clicked (the macro's last-object action).
uint32_t LastUsedSerial();
uint16_t LastUsedGraphic();

// Every message the object manager sends goes through here, onto the installed world wire
// (world/world_wire.h).
int Send(const PacketBuffer& msg);

// Counters for tests and diagnostics.
int32_t RefusedMessages();

}  // namespace CObjectManager

// A new server item of the class its graphic and tile data ask for: corpse, map, spellbook,
// container, else a pooled plain item. The class never changes afterwards.
CDynamicObj* NewItemForGraphic(uint32_t serial, uint16_t graphic, int8_t increment);

// The hue an object is drawn in: the art remap's own hue for an unhued object whose graphic is
// remapped, else the normalised server hue.
uint16_t ObjectDrawHue(uint16_t graphic, uint16_t hue);

// Reports a bad object taken from a list (null, freed pattern or a broken validity word).
bool ValidateWorldObject(const CObj* object, const char* text);
