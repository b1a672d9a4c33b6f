// The gumps on the border of the game area.
//
// GameAreaEdgeGump: one of four strips framing the game area when window resizing is
// allowed; dragging any of them with the left button moves the whole game area inside the
// window (never out of it).
//
// CPointerGump: the arrow the server can show to point the player toward a world place. It
// sits at the place's projection on the screen, kept inside the game area, and its art turns
// toward the place as seen from the player; clicking it tells the server which button.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

class GameAreaEdgeGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::GameAreaEdge;
    const GumpKindMark<kKind> kindMark_{this};
    enum Which : int32_t { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
    static constexpr int32_t kHorizontalArt = 2700;
    static constexpr int32_t kVerticalArt = 2701;

    explicit GameAreaEdgeGump(int32_t which);
    ~GameAreaEdgeGump() override;

    // Sizes, places and paints the strip for the game area as it is now.
    void Layout(int32_t which);
    // Lays every existing strip out again (the game area changed size).
    static void RefreshAll();
    static GameAreaEdgeGump* Strip(int32_t which);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    bool IsInGameArea() override { return true; }
    bool HasTransparency() override { return false; }
    bool IsClosable() override { return false; }

    int32_t which = 0;
    int32_t moving = 0;
    int32_t pressOffsetX = 0;
    int32_t pressOffsetY = 0;
};

// Creates the four strips (the game-area gump does, when window resizing is allowed).
void CreateGameAreaEdgeGumps();

// Direction from (ax, ay) to (bx, by) in 1/256 turns, 0 "up" (toward smaller y), clockwise.
int32_t AngleToPoint256(int32_t ax, int32_t ay, int32_t bx, int32_t by);

class CPointerGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Pointer;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kBaseArt[3] = {4500, 4500, 4500};
    static constexpr uint16_t kPulseHue = 34;

    CPointerGump(int32_t locationX, int32_t locationY, int32_t kind);

    void Update() override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    bool IsClosable() override { return false; }

    // The click answer (0xBF sub-command 7 with the button); the network sets it.
    using ClickSender = void (*)(uint8_t button);
    static void SetClickSender(ClickSender sender);

    int32_t locationX = 0;
    int32_t locationY = 0;
    int32_t kind = 0;
    int32_t pulseCounter = 0;
    int32_t shownArt = 0;      // art drawn by the last update
    bool highlighted = false;  // the last update drew the pulse

private:
    void Paint(int32_t art, bool highlight);
};
