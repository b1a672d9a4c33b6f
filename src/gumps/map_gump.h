// CMapGump: the invisible top-level gump over the game area that turns the mouse into world
// actions: target, look at, use, attack or follow what is clicked, pull out a mobile's status
// bar or pick an item up by dragging, walk or run toward the pointer while the right button
// is held, and walk a found path to a right-double-clicked spot.
//
// A single left click waits for the double-click time before it acts, so a double click can
// still come; with the target cursor up it acts at the release. Holding the left button past
// the double-click time, or moving more than 4 pixels with it held, starts a drag.
//
// What the game area asks of the world, the session, the network and the windows goes through
// the GameArea* classes below, so the click rules can be exercised on their own.
#pragma once
#include <cstdint>
#include <vector>

#include "core/port_slot.h"
#include "gumps/gump.h"

class CObj;

// What the game area asks of the world, the session and the windows, by concern. Each answers
// nothing until one is installed (the caller keeps it alive while it is installed).

// The world model's objects, passed through untouched.
class GameAreaObjects : public PortSlot<GameAreaObjects> {
public:
    virtual ~GameAreaObjects() = default;

    virtual CObj* ObjectAt(int32_t, int32_t) { return nullptr; }  // drawn at a screen point
    virtual CObj* PickAt(int32_t, int32_t, bool /*mobiles*/) { return nullptr; }
    virtual CObj* FindObject(uint32_t) { return nullptr; }
    virtual bool IsDynamic(CObj*) { return false; }
    virtual bool IsMobile(CObj*) { return false; }
    virtual bool IsPlayer(CObj*) { return false; }
    virtual bool IsMovable(CObj*) { return false; }
    virtual bool IsCorpse(CObj*) { return false; }
    virtual bool IsInnocent(CObj*) { return false; }
    virtual bool IsCriminal(CObj*) { return false; }
    virtual uint32_t SerialOf(CObj*) { return 0; }
    virtual void PositionOf(CObj*, int32_t* x, int32_t* y, int32_t* z) { *x = *y = *z = 0; }
    // The world place drawn at a screen point (an object or the land); false for none.
    virtual bool SpotAt(int32_t x, int32_t y, int32_t* wx, int32_t* wy, int32_t* wz) {
        CObj* o = PickAt(x, y, false);
        if (!o) return false;
        PositionOf(o, wx, wy, wz);
        return true;
    }
    virtual int32_t NotorietyHue(CObj*) { return 0; }
    virtual void Redraw(CObj*) {}
    // Every corpse of the same cell at the same place (the clicked one included).
    virtual std::vector<CObj*> CorpsePile(CObj* corpse) { return {corpse}; }
    // Whether the item properties display describes the object: movable, a mobile, a corpse
    // or an always-described graphic.
    virtual bool IsDescribed(CObj* o) { return (IsDynamic(o) && IsMovable(o)) || IsMobile(o) || IsCorpse(o); }
};

// The player's character.
class GameAreaPlayer : public PortSlot<GameAreaPlayer> {
public:
    virtual ~GameAreaPlayer() = default;

    virtual CObj* Player() { return nullptr; }
    virtual bool PlayerWarMode() { return false; }
    virtual bool PlayerDead() { return false; }
    virtual bool PlayerFollowing() { return false; }
    // Follows the mobile (offsets kept by the world), or stops following with null.
    virtual void SetFollow(CObj*) {}
    // The object code's value that turns a double click on oneself into a plain use.
    virtual int32_t PlayerPaperdollState() { return 0; }
    virtual void ShowOverPlayer(const char*) {}
    virtual bool IsPartyMember(uint32_t) { return false; }
};

// The target cursor.
class GameAreaTargeting : public PortSlot<GameAreaTargeting> {
public:
    virtual ~GameAreaTargeting() = default;

    virtual bool Targeting() { return false; }
    virtual bool HasTargetHandler() { return false; }
    virtual int32_t TargetKind() { return 0; }
    virtual int32_t CriminalCheckMode() { return 0; }
    virtual void CallTargetHandler(CObj*) {}
    virtual void EndTargeting() {}
};

// The options and the keys held that change what a click does.
class GameAreaSettings : public PortSlot<GameAreaSettings> {
public:
    virtual ~GameAreaSettings() = default;

    virtual bool NotorietyQuery() { return false; }
    virtual bool UsesNotorietyQueryHere() { return false; }
    virtual bool AllowPathfind() { return true; }
    virtual bool ShiftForContext() { return false; }
    virtual bool ContextMenusAllowed() { return false; }
    virtual bool AltDown() { return false; }
    virtual bool CtrlDown() { return false; }
    virtual bool ShiftAtPress() { return false; }
};

// What a click asks of the server.
class GameAreaMessages : public PortSlot<GameAreaMessages> {
public:
    virtual ~GameAreaMessages() = default;

    virtual void SendUse(uint32_t) {}       // 0x06
    virtual void SendAttack(uint32_t) {}    // 0x05
    virtual void SendObjectClick(CObj*) {}  // the look request or the properties
    virtual void RequestPopupMenu(uint32_t) {}
    virtual void RequestOwnPaperdoll() {}
    virtual void SendStatusRequest(uint32_t) {}  // 0x34 type 4
    virtual void ConfirmCriminalAction(uint32_t) {}
    virtual void ConfirmAttack(uint32_t) {}
};

// What a click asks of the windows: using and dragging items, name labels, status bars and the
// item properties display.
class GameAreaWindows : public PortSlot<GameAreaWindows> {
public:
    virtual ~GameAreaWindows() = default;

    virtual void UseItem(CObj*) {}  // the item's own double-click action
    virtual void ShowNameLabel(CObj*) {}
    virtual bool Dragging() { return false; }
    virtual void PickUp(CObj*) {}
    // Pulls out the mobile's status bar; answers whether a bar hangs on the pointer now.
    virtual bool PullStatusBar(CObj*) { return false; }
    // The item properties display: hiding it, a hover request for the object, and the serials
    // it shows and waits to show (0 for none).
    virtual void HideItemProperties() {}
    virtual void ShowItemProperties(CObj*) {}
    virtual bool ItemPropertiesShown() { return false; }
    virtual uint32_t ItemPropertiesShownSerial() { return 0; }
    virtual uint32_t ItemPropertiesPendingSerial() { return 0; }
};

// Puts every concern above back on its default.
void UninstallGameAreaWorld();

class CMapGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Map;
    const GumpKindMark<kKind> kindMark_{this};
    // Adds itself as a top-level gump.
    CMapGump();
    ~CMapGump() override;

    // The one game-area gump, or null.
    static CMapGump* Instance();

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    bool IsDropTarget() override { return true; }
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }
    void Draw(const ScreenRect&) override {}

    void SingleClick(int32_t x, int32_t y);
    void BeginDrag(int32_t x, int32_t y);
    void PathfindToPoint(int32_t x, int32_t y);
    // One step of a path walk; the movement tick calls it.
    static void StepPathWalk();

    // The mobile and item highlighted under the pointer (null for none). They are kept by
    // serial and looked up in the world, so one the server released is simply gone. The item
    // is the world drawing's own record of the game area's highlight (SetGameAreaHighlight), so
    // what the drawing shows and what the game area tracks are one value.
    CObj* HoveredMobile() const { return Hovered(hoveredMobileSerial_); }
    uint32_t HoveredMobileSerial() const { return HoveredMobile() ? hoveredMobileSerial_ : 0; }
    CObj* HoveredItem() const;
    // Forgets an object as a highlight.
    void ForgetObject(CObj* object);

    uint32_t pressedSerial = 0;
    int32_t dragFlag = 0;
    int32_t leftDown = 0;
    int32_t dragBegun = 0;
    uint32_t firstPressTime = 0;
    int32_t leftClickState = 0;
    int32_t rightDown = 0;
    int32_t rightStepPending = 0;
    uint32_t rightFirstPressTime = 0;
    int32_t rightClickState = 0;
    int32_t rightPressX = 0;
    int32_t rightPressY = 0;
    int32_t lastX = 0;
    int32_t lastY = 0;

private:
    void CompletePendingLeftClick();
    static CObj* Hovered(uint32_t serial) {
        return serial != 0 ? GameAreaObjects::Current().FindObject(serial) : nullptr;
    }
    uint32_t hoveredMobileSerial_ = 0;
};

void DoubleClickWorldObject(CObj* object);

// The direction index of a unit step (dx, dy), or -1.
int32_t DirectionOfStep(int32_t dx, int32_t dy);
