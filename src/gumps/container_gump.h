// CContainerGump: the window that shows what a container holds. It draws the container's gump
// art with every contained item over it at the place the server gave, hit-tests the items on
// their pixels, turns clicks into look, use and target actions, a press and drag on an item into
// a pick-up, and takes the dragged item as a drop (message 0x08).
//
// The window is keyed by its background art (the "kind"); the kind gives the item area into
// which items are clamped and the sounds it plays when it opens and closes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/screen_rect.h"
#include "gumps/container_kinds.h"
#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CContainerObj;

class CContainerGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Container;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackpackKind = 60;
    static constexpr int32_t kBackpackMinimizedArt = 80;
    static constexpr int32_t kDefaultKind = 9;
    static constexpr int32_t kTradeKind = 82;
    static constexpr int32_t kLoweredBoardKind = 2330;
    static constexpr int32_t kBoardKind = 2350;
    static constexpr int32_t kBoardArtBase = 11369;
    static constexpr int32_t kHoverHueIndex = 53;
    static constexpr int32_t kDragSlop = 4;

    // Width and height are the art's size; kind 60 gets a second frame (its minimized image).
    CContainerGump(int32_t x, int32_t y, CGump* parent, CObj* container, int32_t frameCount, int32_t width,
                   int32_t height, int32_t kind);
    ~CContainerGump() override;

    // Repaints the background and every item inside the clip (window coordinates, right and
    // bottom exclusive) of the window bitmap.
    void DrawItems(const ScreenRect& clip);
    void DrawAllItems();
    // The contained item whose visible pixel lies under a window point, or null.
    CObj* ItemAt(int32_t x, int32_t y);
    // After the object manager put an item in this window's container: its place is clamped
    // into the item area and its rectangle repainted.
    void AddItem(CObj* item);
    // The dragged item dropped at a window point: true when a drop message was sent.
    bool DropItem(int32_t x, int32_t y);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    CObj* ObjectAtPoint(int32_t x, int32_t y) override { return ItemAt(x, y); }
    void Update() override;
    bool IsDropTarget() override { return true; }

    CContainerObj* Container() const;
    bool IsBoardKind() const { return artId == kLoweredBoardKind || artId == kBoardKind; }

    bool closing = false;
    int32_t backgroundOffset = 0;
    // The hover item, by serial: items come and go with server messages.
    uint32_t hoverSerial = 0;
    GumpRef<CGump> tradeGump;  // the secure trade window owning this pane, or null
    GumpPressRecord press;
    int32_t decorationCounter = 0;
    int32_t decorationFrame = 0;

    // Shared by every kind-9 window: the tick count of the next decoration change.
    static int32_t decorationThreshold;

private:
    CObj* HoverItem() const;
    void SetHover(uint32_t serial);
    // The item's rectangle in the window (right and bottom exclusive); false without an image.
    bool ItemRect(const CObj* item, ScreenRect& out) const;
    void RepaintItem(const CObj* item);
    void SingleClick();
    void PickUp();
    CObj* ClickedObject() const;
    // A pane of the trade window that is not its own side.
    bool IsForeignPane() const;
};

// The window of the bank box the player wears, or null.
extern GumpRef<CContainerGump> BankBoxGump;
// Closes the bank box window (the player moved away from the bank).
void CloseLayer29ContainerGump();
// After each step of the player: the bank box window closes, and so does every top-level
// container window whose container the player can no longer reach (worn containers such as
// the backpack stay; the panes of a trade window are not top-level).
void CloseFarContainerGumps();

// The open window of a container, or null.
CContainerGump* ContainerGumpOf(CObj* container);
// What the object manager tells a container's window.
void ContainerGumpAddItem(CContainerObj* container, CObj* item);
void ContainerGumpRedraw(CObj* container);
// The item's rectangle in its container's window is repainted after it left.
void ContainerGumpItemLeft(CObj* container, CObj* item);
// Pixels drawn in 555 copied over a 565 bitmap, zero pixels transparent.
void MergeAs565(uint16_t* dst, const uint16_t* src555, size_t count);
// A window that belongs to an object being destroyed: it forgets the object (so it touches
// nothing of it) and is deleted.
void DeleteGumpOfObject(CGump* gump, CObj* object);
