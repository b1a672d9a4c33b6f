// The world objects: everything that stands in the world around the player and is not land.
//
//   CDrawItem
//     CObj                  statics and multi components (static pool, 512 a block)
//       CDynamicObj         plain server items (server-item pool, 64 a block)
//         CMapObj           items whose tile data has the map flag
//         CContainerObj     items whose tile data has the container flag
//           CCorpse         graphic 8198
//           CSpellbookObj   spellbook graphics
//           CMobile         creatures and characters
//             CPlayerMobile the player's own character (one instance)
//
// An object is detached when it is neither placed in the world, nor contained, nor worn.
// PlaceInWorld puts it in the placed-object list and its draw cell (and in the animated,
// foliage and light-source lists as its tile data asks); Unlink undoes that. Every server
// object stays in the dynamic-object list for its whole life; every mobile in the mobile
// list too.
//
// The world lists live here (WorldLists) so that the object manager, the map manager and
// the walk code share one set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/window_handle.h"
#include "world/draw_item.h"
#include "world/world_lists.h"

class CObj;
class CDynamicObj;
class CContainerObj;
class CBigMobComponent;
class CMobile;
class RleImage;
class CMultiCompList;

namespace WorldLists {
extern ObjList<CObj> placed;           // every placed object, appended at the tail
extern ObjList<CDynamicObj> dynamic;   // every server object alive, pushed at the front
extern ObjList<CMobile> mobiles;       // every mobile alive, pushed at the front
extern ObjList<CObj> lights;           // placed or worn light sources
extern ObjList<CObj> animated;         // placed objects whose art animates
extern ObjList<CObj> foliage;          // placed foliage
extern ObjList<CObj> multiComponents;  // components of multis
// Sum of the personal light levels of the placed player (the light map reads it).
extern int32_t personalLightSum;
// Forgets every list (the objects are not touched); start-up and tests.
void Reset();
// The member of `dynamic` with this serial nearest the list's front, or null: what a walk of
// the list from its head finds, without the walk (a crowd holds thousands of objects and every
// message names one).
CDynamicObj* FindDynamic(uint32_t serial);
// Keep FindDynamic's index with the list (the dynamic objects' own links call these).
void Linked(CDynamicObj* object);
void Unlinked(CDynamicObj* object);
void SerialChanged(CDynamicObj* object);
// The room FindDynamic's index has (tests, and the fuzz harness's check that the world is as
// made): it grows with the objects alive at once and goes back to its first size as the last
// one leaves.
size_t IndexCapacity();
}  // namespace WorldLists

// The art drawn in place of a flesh graphic while the CensorFlesh option is on (an art id,
// 0x4000 above the item range).
constexpr int32_t kCensoredFleshArt = 0x6127;

// Tile-data flag bits the object classes read.
namespace ObjFlags {
constexpr uint8_t kMultiComponent = 0x1;  // CObj::objectFlags
}

// Server flags byte of the object messages.
namespace ServerFlags {
constexpr uint8_t kMovable = 0x20;
constexpr uint8_t kWarMode = 0x40;
constexpr uint8_t kHidden = 0x80;
}  // namespace ServerFlags

class CObj : public CDrawItem {
public:
    CObj();
    ~CObj() override;

    // ---- CDrawItem operations ----
    // Statics go back to the static pool; objects of the other classes are deleted.
    void Release() override;
    // The item drawing (world/static_draw.cpp): hue, translucency, out-of-range and dimmed
    // looks, the circle of transparency, doubled piles.
    void Draw(const ScreenRect& clip) override;
    // Roof and below-land cut-offs, foliage in front of the player (world/visibility.cpp).
    bool IsHidden() const override;
    // The art image's rectangle: bottom at rowKey * 22 - z * 4 + 43, centred on the column;
    // a 44 x 44 box at the tile when there is no image.
    void ComputeBounds() override;
    // Into the own tile's cell with drawKey z, - 1 with tile flag 0x1, + 1 when GetHeight is
    // above 0. An object that is not placed is only taken out.
    void AddToDrawList() override;
    bool IsObject() const override { return true; }
    bool IsDynamic() const override { return false; }
    uint32_t GetTileFlags() const override;
    // z + height, or z + height / 2 with tile flag 0x400.
    int32_t GetTopZ() const override;
    void Unlink() override;
    // The player is always in range; contained objects answer for their outermost
    // container, mobiles for their last queued step.
    bool IsWithinRangeOf(int32_t range, int32_t atX, int32_t atY) const override;
    bool IsInUpdateRange() const override;

    // ---- the object operations, in slot order ----
    virtual void PlaceInWorld(int16_t atX, int16_t atY, int16_t atZ);
    // Unlinks when attached, then PlaceInWorld.
    virtual void MoveTo(int16_t atX, int16_t atY, int16_t atZ);
    virtual bool IsCorpse() const { return false; }
    virtual bool IsEquipped() const { return false; }
    virtual bool IsMovable() const { return false; }
    virtual bool IsSpellbook() const { return false; }
    virtual bool IsMap() const { return false; }
    virtual bool HasSpellbookGraphic() const { return false; }
    virtual bool IsMultiComponent() const { return (objectFlags & ObjFlags::kMultiComponent) != 0; }
    virtual void SetMultiComponent() { objectFlags |= ObjFlags::kMultiComponent; }
    // Tile-data height of graphic + increment.
    virtual int32_t GetHeight() const;
    virtual int32_t GetLightIndex() const;
    // The art image drawn (item art of draw graphic + increment, or of the amount art), or
    // null.
    virtual const RleImage* GetObjectArt() const;
    // A stackable pile of more than one (without amount art) is drawn twice, offset.
    virtual bool IsDrawnDoubled() const;
    // Graphics 654, 3821 and 3824 show their amount through their art.
    virtual bool HasAmountArt() const;

    // ---- services ----
    // The serial of an item or a mobile; 0 for null and for objects without one (statics).
    static uint32_t SerialOf(const CObj* object);
    // The window is going: every link of the object that names it (attached, message and
    // amount window, a container's open window, a mobile's trade window) is cleared. Null
    // objects and handles are ignored.
    static void ForgetWindow(CObj* object, WindowHandle window);
    // The art id GetObjectArt draws (0x4000 + ...), or -1 when there is none.
    int32_t ObjectArtId() const;
    // The tile-data name with article or plural; one shared buffer.
    const char* GetTileName() const;
    bool IsInside(const CObj* container) const;
    CObj* GetOutermost();
    bool IsAt(int32_t atX, int32_t atY) const { return x == atX && y == atY; }
    bool IsFleshGraphic() const;
    bool IsBloodGraphic() const;
    // Places the multi's components when the object has multi data; else 0.
    int32_t PlaceMultiComponents(int16_t atX, int16_t atY, int16_t atZ);
    // The container of a contained or worn object; null for statics and placed objects.
    virtual CObj* ContainerOf() const { return nullptr; }
    // Puts every field of the object (not the validity word) back to its creation value.
    void ResetObjFields();

    // ---- fields ----
    // What drawing an object reads comes first, packed together on as few cache lines as
    // the base leaves; the list links follow.
    uint16_t graphic = 0;
    uint16_t drawGraphic = 0;
    int8_t graphicIncrement = 0;
    uint16_t amount = 0;
    uint16_t hue = 0;
    uint16_t drawHue = 0;
    uint8_t detached = 1;
    uint8_t inLightList = 0;
    uint8_t direction = 0;
    uint8_t drawable = 1;
    uint8_t lightId = 0;  // light shape of a light source (statics: the tile data's quality)
    uint8_t objectFlags = 0;
    int32_t drawMode = 0;  // bit 4 suppresses drawing
    int32_t underRoof = 0;
    WindowHandle overheadTexts;  // the newest text over the object
    CObj* placedNext = nullptr;
    CObj* placedPrev = nullptr;
    CObj* lightNext = nullptr;
    CObj* lightPrev = nullptr;
    CObj* animNext = nullptr;
    CObj* animPrev = nullptr;
    CObj* foliageNext = nullptr;
    CObj* foliagePrev = nullptr;
    CObj* multiNext = nullptr;
    CObj* multiPrev = nullptr;
    // A container's contents chain (kept apart from the placed-list links so membership
    // of the placed list is never mistaken).
    CObj* contentsNext = nullptr;
    CObj* contentsPrev = nullptr;

    using Placed = ListOps<CObj, &CObj::placedNext, &CObj::placedPrev>;
    using Lights = ListOps<CObj, &CObj::lightNext, &CObj::lightPrev>;
    using Animated = ListOps<CObj, &CObj::animNext, &CObj::animPrev>;
    using Foliage = ListOps<CObj, &CObj::foliageNext, &CObj::foliagePrev>;
    using Multis = ListOps<CObj, &CObj::multiNext, &CObj::multiPrev>;

protected:
    // The list leaving both destructors and the pool share.
    void LeaveStaticLists();
};

class CDynamicObj : public CObj {
public:
    // Links itself at the front of the dynamic-object list.
    CDynamicObj();
    CDynamicObj(uint32_t serial, uint16_t graphic, int8_t increment);
    ~CDynamicObj() override;

    // Plain server items go back to the server-item pool; the subclasses are deleted.
    void Release() override;
    bool IsDynamic() const override { return true; }
    // Takes the object out of its place: the world, its container or its mobile's layer.
    void Unlink() override;
    // Released on a flush unless it carries a multi.
    bool IsReleasedOnFlush() const override { return multiData == nullptr; }
    bool IsEquipped() const override;
    bool IsMovable() const override;
    CObj* ContainerOf() const override { return container; }

    // Centre of the rectangle (view pixels).
    virtual void GetScreenAnchor(int32_t* outX, int32_t* outY) const;

    // Asks the multi manager for the multi's component list when the object has none;
    // answers whether it has one now.
    bool EnsureMultiData(uint16_t multiGraphic);
    // Sets serial, graphic (14 bits), increment and the draw graphic through the art remap.
    void SetIdentity(uint32_t newSerial, uint16_t newGraphic, int8_t increment);
    // Puts the dynamic fields back to their creation value (not the list links).
    void ResetDynamicFields();
    void SetSerial(uint32_t newSerial);

    // Change it through SetSerial or SetIdentity, so lookups by serial find the object.
    // (First, with the flags, next to the drawn fields of the base.)
    uint32_t serial = 0;
    uint8_t serverFlags = 0;
    uint8_t layer = 0;
    // The serial the lookup index files the object under.
    uint32_t indexedSerial = 0;
    CObj* container = nullptr;
    CDynamicObj* dynNext = nullptr;
    CDynamicObj* dynPrev = nullptr;
    WindowHandle attachedGump;
    WindowHandle messageGump;
    WindowHandle amountGump;
    CMultiCompList* multiData = nullptr;  // owned
    int32_t personalLight = 0;
    std::string shopDescription;
    uint32_t shopPrice = 0;

    using Dynamic = ListOps<CDynamicObj, &CDynamicObj::dynNext, &CDynamicObj::dynPrev>;
};

class CMapObj : public CDynamicObj {
public:
    CMapObj(uint32_t serial, uint16_t graphic, int8_t increment, int32_t keep = 1);
    ~CMapObj() override;
    bool IsMap() const override { return true; }

    struct Pin {
        uint16_t x = 0;
        uint16_t y = 0;
        Pin* next = nullptr;
    };
    enum PinOp { kAppend = 1, kInsert = 2, kChange = 3, kRemove = 4, kRemoveAll = 5 };
    // Operation 1 appends, 2 inserts at index, 3 changes the pin at index, 4 removes it,
    // 5 removes all; others do nothing. Returns the pin count.
    int32_t EditPins(int32_t operation, int32_t index, uint16_t pinX, uint16_t pinY);
    // Brings the map's open window to the front; false when it has none.
    bool RaiseMapGump();

    Pin* pins = nullptr;
    int32_t pinCount = 0;
    // The map's window. The windows close it when the map goes (ObjectWindows::ObjectGone), so
    // the map only names it.
    WindowHandle mapGump;
};

class CContainerObj : public CDynamicObj {
public:
    CContainerObj();
    CContainerObj(uint32_t serial, uint16_t graphic, int8_t increment, int32_t keep = 1);
    ~CContainerObj() override;
    bool IsContainer() const override { return true; }
    bool HasSpellbookGraphic() const override { return graphic == 3834 || graphic == 3643; }

    int32_t CountContents() const;

    CObj* contents = nullptr;  // first contained object, chained through contentsNext
    WindowHandle openGump;
    CBigMobComponent* bigMobComponents = nullptr;  // owned chain of large-image pieces
    // Last: the bounds' fields lie next to a mobile's drawn fields.
    int32_t currentFrame = 0;
    int32_t drawCellShift = 0;
    int32_t anchorY = 0;  // stored anchor y of the bounds computation
};

class CCorpse : public CContainerObj {
public:
    static constexpr int kLayers = 26;
    CCorpse(uint32_t serial, uint16_t graphic);
    ~CCorpse() override;
    bool IsCorpse() const override { return true; }
    uint32_t GetTileFlags() const override { return 0; }
    int32_t GetHeight() const override { return 6; }
    // Into the cell of its tile moved by the big-image cell offset, after equal keys
    // (drawKey z + 1); the bounds come first.
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    // The dead body's death frame and the equipment lying in the corpse; not drawn while its
    // mobile still plays its death (world/static_draw.cpp).
    void ComputeBounds() override;
    void Draw(const ScreenRect& clip) override;

    CObj* layers[kLayers] = {};
};

class CSpellbookObj : public CContainerObj {
public:
    CSpellbookObj(uint32_t serial, uint16_t graphic, int8_t increment, int32_t keep = 1);
    bool IsSpellbook() const override { return true; }
    // The spells in the book: from the server's content list in the newer protocol form,
    // else from the scrolls it holds (each scroll's amount is its spell id).
    int32_t GetSpellCount() const;
    // The n-th spell id, or -1.
    int32_t GetSpell(int32_t n) const;
    std::vector<int32_t> spellIds;  // the newer form's content list
};

// One pending step of a mobile.
struct MobileStep {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint16_t graphic = 0;
    uint8_t direction = 0;  // bit 7: running
    uint8_t serverFlags = 0;
};

class CMobile : public CContainerObj {
public:
    static constexpr int kLayers = 30;
    static constexpr int kQueueSize = 4;

    CMobile();
    CMobile(uint32_t serial, uint16_t body, int8_t increment);
    ~CMobile() override;

    bool IsMobile() const override { return true; }
    uint32_t GetTileFlags() const override { return 0; }
    int32_t GetHeight() const override { return 15; }
    int32_t GetLightIndex() const override { return 1; }
    bool HasSpellbookGraphic() const override { return graphic == 3834 || graphic == 3643; }
    // Substitute art for a few bodies; none for the rest.
    const RleImage* GetObjectArt() const override;
    // Into the front cell while it walks (the cell it is drawn over), moved by the big-image
    // cell offset, after equal keys; the bounds come first.
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    void ComputeBounds() override;
    // Whether the mobile lies in the draw table exactly where adding it to the draw list now
    // would put it, its bounds as they are: in the cell it is drawn from (given in cellX and
    // cellY), with the keys its place gives, after every item of that cell whose key is not
    // above its own and before the rest. A mobile drawn in pieces is never (adding it makes
    // its pieces anew).
    bool LinkedWhereAddingWouldLink(int32_t* cellX, int32_t* cellY) const;
    // Drawn from its animation frames (world/mobile_draw.cpp); seated: DrawSeated.
    void Draw(const ScreenRect& clip) override;
    // The seated figure (world/mobile_draw.cpp).
    void DrawSeated(const ScreenRect& clip);
    // Roof cut-off and covering roofs (world/visibility.cpp); the player only when unlinked.
    bool IsHidden() const override;

    // ---- mobile operations, in slot order ----
    void GetScreenAnchor(int32_t* outX, int32_t* outY) const override;
    virtual void ComputeAnimBounds(ScreenRect* out);
    virtual uint16_t SeatedPixelAt(int32_t viewX, int32_t viewY) const;
    virtual int32_t GetActionAnimation() const;
    virtual void UpdateStepZ();
    virtual bool IsDead() const;
    virtual void PlayFootstepSound();
    virtual void SetNotoriety(int32_t value);
    virtual bool IsNotInnocent() const;
    virtual bool IsNotCriminal() const;
    virtual void GetMountBounds(ScreenRect* out) const;

    // The code of the stored value (value % 100); a stored value of 100 or more also clears the
    // attack-warning flag.
    int32_t GetNotoriety() const;
    bool IsMounted() const { return mounted != 0; }
    void SetDeadFlag(uint8_t value);
    CDynamicObj* GetLayerItem(int32_t layerIndex) const {
        return layerIndex >= 0 && layerIndex < kLayers ? layers[layerIndex] : nullptr;
    }

    // What drawing a mobile reads first (its movement and action state, then its worn
    // items), packed together; the rest after.
    int32_t stepsLeft = 0;
    int32_t stepFrameCounter = 0;
    int32_t running = 0;
    int32_t idle = 0;
    int32_t warMode = 0;
    int32_t queuedSteps = 0;
    int32_t pixelOffsetX = 0;
    int32_t pixelOffsetY = 0;
    int32_t drawZ = 0;
    int32_t notoriety = 0;
    int32_t actionActive = 0;
    uint8_t dead = 0;
    struct Action {
        uint16_t frame = 0;
        uint16_t frameCount = 0;
        uint16_t id = 0;
        uint16_t timer = 0;
        uint16_t delay = 0;
        uint16_t backward = 0;
        uint16_t repeat = 0;
        uint16_t repeatCount = 0;
        uint16_t repeatCounter = 0;
    } action;
    // The effects drawn on the mobile (first of a chain; the window list owns them) and the
    // effect sequence that started its current animation.
    WindowHandle effectChain;
    CDynamicObj* layers[kLayers] = {};
    CMobile* mobNext = nullptr;
    CMobile* mobPrev = nullptr;
    uint32_t lastMoveTime = 0;
    MobileStep stepQueue[kQueueSize] = {};
    int16_t previousX = 0;
    int16_t previousY = 0;
    int16_t previousZ = 0;
    int32_t mounted = 0;
    int32_t descending = 0;
    int32_t drop = 0;
    uint8_t armed = 0;
    int32_t drawingState[5] = {};
    int32_t animationSlot = -1;
    WindowHandle tradeGump;
    int32_t dying = 0;
    uint32_t hits = 0;
    uint32_t maxHits = 0;
    uint32_t mana = 0;
    uint32_t maxMana = 0;
    uint32_t stamina = 10;
    uint32_t maxStamina = 0;
    // The sex of the status message (form 1 and above): the paperdoll's body for graphics that
    // are neither the plain male nor female ones.
    uint8_t female = 0;
    uint8_t statusFlags = 0;  // the status flags of the mobile messages (0x10: see step checks)
    SequenceHandle animationSequence;

    using Mobiles = ListOps<CMobile, &CMobile::mobNext, &CMobile::mobPrev>;

private:
    void InitMobile();
};

class CPlayerMobile : public CMobile {
public:
    static constexpr uint8_t kDefaultViewRange = 18;
    CPlayerMobile(uint32_t serial, uint16_t body, int8_t increment);
    ~CPlayerMobile() override;

    bool IsPlayer() const override { return true; }
    // Moved by the walk queue's step offsets (world/mobile_draw.cpp).
    void GetScreenAnchor(int32_t* outX, int32_t* outY) const override;
    void SetNotoriety(int32_t value) override;
    bool IsNotInnocent() const override { return true; }
    bool IsNotCriminal() const override { return true; }
    // The player's drawn height and the view around it come from the walk code (its step
    // offsets and falls), not from a mobile step queue.
    void UpdateStepZ() override;

    uint8_t GetViewRange() const { return viewRange; }
    void SetViewRange(uint8_t range) { viewRange = range; }
    void ResetViewRange() { viewRange = kDefaultViewRange; }

    int32_t tithingPoints = -1;
    int32_t strength = -1;
    int32_t dexterity = -1;
    int32_t intelligence = -1;
    int32_t followMode = 0;  // the follow flag: the walk follows `followedSerial`
    uint32_t followedSerial = 0;
    uint32_t currentOpponent = 0;  // 0: none
    // The object a context menu is about, while the pointer is on that menu: drawn in the
    // highlight hue (items) or its notoriety hue (mobiles). 0: none. `HoverHighlightGump` is the
    // menu that set it; only compared, never followed.
    uint32_t HoverHighlightSerial = 0;
    WindowHandle HoverHighlightGump;
    uint8_t walkKeys[5] = {};
    uint8_t viewRange = kDefaultViewRange;
};

// Normalises every hue a server gives an object (see world/make_hue.h).
#include "world/make_hue.h"

// Server flags: mobiles drop their attached gumps when they become hidden (not the player),
// take war mode from bit 0x40 (never while dead); other objects just store them.
void SetServerFlags(CObj* object, uint8_t flags);

// The attack-warning flag (set at start): the game area words its attack confirmation by it.
// Reading a mobile's notoriety stored as 100 or more clears it.
bool AttackWarningFlag();
void SetAttackWarningFlag(bool on);
// Only for the player: the world's personal-light sum follows while it is placed.
void SetPersonalLight(CDynamicObj* object, int32_t level);
// The cliloc name of the graphic (1020000 + graphic), with " : amount" for piles.
const char16_t* GetDisplayName(const CObj* object);
// A mobile's layer slot, or null.
CDynamicObj* GetLayerItem(const CMobile* mobile, int32_t layer);
int32_t CountContents(const CContainerObj* container);
// True while object destructors must leave lists and texts alone (gump teardown).
extern bool g_quietTeardown;
