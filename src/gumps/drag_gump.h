// CDragGump: the item the player carries with the mouse. It shows the item's image, follows the
// mouse and, when the left button is released, decides where the item goes: onto the ground,
// onto a mobile, into a container in the world or in a container window, onto a matching pile,
// into a container worn on a paperdoll, into a spellbook, or onto a paperdoll to be worn.
//
// CStackGump: the amount gump, in which the player chooses how many pieces of a pile to take.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

struct DragState;
class CDrawItem;
class CThumbGump;

// Whether the held item can join the pile: both stackable, both amounts non-zero, same graphic
// and hue.
bool CanJoinPile(const CObj* pile, const DragState& held);
// The image the held item shows: the amount art of coins and the like.
int32_t DragArtGraphic(uint16_t graphic, uint16_t amount);
// The layer the held item would be worn on.
int32_t DragWearLayer(uint16_t graphic);
// Whether a tile lies within reach of the player for a ground drop (3 tiles in x and y).
bool GroundDropInReach(int32_t playerX, int32_t playerY, int32_t tileX, int32_t tileY);
// The height a ground drop lands at over land: the average of corners 1 and 3, halved towards
// zero.
int32_t LandDropZ(int32_t corner1, int32_t corner3);
// The height a ground drop lands at, from the thing picked under the item down through what is
// drawn below it in its cell: land gives LandDropZ of its corners, a surface its top, and a
// thing that holds nothing lets the item fall further; nothing left below gives 0. False when a
// blocking thing comes first: the drop is refused.
bool GroundDropZ(const CDrawItem* spot, int32_t& z);

// Why a drop is refused: the player is told with a system line beside the refusal's sound.
enum class DropRefusal { Unsaid, TooFar, OutOfSight, SlotTaken, SlotTakenOnOther };
// The system line a refusal shows; null for one that only sounds.
const char* DropRefusalText(DropRefusal why);
// Why an object (or the container a window shows) is out of reach: too far, or out of sight.
DropRefusal ReachRefusal(const CObj* object);

// The amount gump for a pile, opened under the mouse; it follows the mouse until the first
// release. Null when it could not be made.
CGump* OpenAmountGump(CObj* pile);

class CDragGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Drag;
    const GumpKindMark<kKind> kindMark_{this};
    // Built from the object manager's drag state at the mouse position; takes the capture.
    CDragGump();
    ~CDragGump() override;

    // The one drag gump, or null.
    static CDragGump* Current();
    // The pick-up made it; the drop, a refusal of the server or the end of the session end it.
    static void Create();
    static void DeleteCurrent();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t, int32_t) override { return false; }
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    bool IsClosable() override { return false; }
    bool IsDropTarget() override { return true; }

    GumpRef<CGump> hoverPaperdoll;
    bool rightDown = false;
    // Whether the gump's end also ends the hold (not for a gump replaced by a newer one).
    bool releasesHold = true;

private:
    // Sound 81 and the line saying why; the item stays on the mouse.
    void Refuse(DropRefusal why = DropRefusal::Unsaid);
    void Done();
    void DropOnGameArea(CGump* area, int32_t sx, int32_t sy);
    void DropOnPaperdoll(CGump* paperdoll, int32_t sx, int32_t sy);
    // The game area under a screen point, or null.
    CGump* GameAreaAt(int32_t sx, int32_t sy);
};

class CStackGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Stack;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBackgroundArt = 2140;
    static constexpr int32_t kOkArt = 2141;
    static constexpr int32_t kOkPressedArt = 2142;
    static constexpr int32_t kOkHoverArt = 2076;
    static constexpr int32_t kThumbArt = 2117;
    static constexpr int32_t kThumbPressedArt = 2118;
    static constexpr int32_t kTrackEnd = 136;
    static constexpr int32_t kTextBytes = 16;

    CStackGump(int32_t x, int32_t y, CObj* pile);
    ~CStackGump() override;

    void RedrawAmount(bool unused = false);
    // Enter and the OK button.
    void Accept();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    void HandleKey(uint32_t key) override;
    void HandleEnter() override { Accept(); }

    bool typed = false;
    int32_t amount = 0;
    int32_t maximum = 0;
    char text[kTextBytes] = {};
    GumpRef<CThumbGump> slider;
    bool dragging = false;

private:
    void SetAmountFromText();
};
