// The small controls every window builds from: push, toggle and repeat buttons and the
// captioned button, the scroll thumb and the check box. Each is a child gump; it talks to its
// parent only through the parent's CGump operations and, for buttons, a callback run on the
// parent.
#pragma once
#include <cstdint>

#include "core/wide_string.h"
#include "gumps/gump.h"

// A button action: run on the gump the button was added under.
using ButtonCallback = void (*)(CGump* parent);

// The shared callback: the parent's HandleButtonPress with the parent's last-button field.
void CallHandleButtonPress(CGump* parent);

// Right-button notices passed to the parent unchanged.
void ForwardRButtonToParent(CGump* g, int32_t x, int32_t y, bool down);
// Releases the capture and passes the right-button release to the parent.
void ReleaseAndForwardRButtonUp(CGump* g, int32_t x, int32_t y);
// A pixel block of the gump blitted at its screen position, zero pixels transparent, clipped.
void DrawFrameBlock(CGump* g, uint16_t* block, const ScreenRect& clip);
// Frame 0 blitted with zero pixels transparent, when visible and meeting the clip.
void DrawFrameZero(CGump* g, const ScreenRect& clip);
// As DrawFrameZero, for the gumps whose pixel value 0 is a colour (no transparency): every
// pixel of the frame is copied.
void DrawFrameZeroOpaque(CGump* g, const ScreenRect& clip);
// Gump art onto the back buffer at a screen position, clipped.
void DrawGumpArtOnScreen(int32_t art, int32_t sx, int32_t sy, const ScreenRect& clip, bool hued, int32_t hue);

enum ButtonType : int32_t { kPushButton = 0, kToggleButton = 1, kRepeatButton = 2 };

class CButtonGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Button;
    const GumpKindMark<kKind> kindMark_{this};
    CButtonGump(int32_t x, int32_t y, CGump* parent, ButtonType type, int32_t state, ButtonCallback callback,
                int32_t normalArt, int32_t pressedArt, bool shownWhileMinimized);
    // An art-less hot area over part of the parent's background (inclusive corners).
    CButtonGump(int32_t left, int32_t top, int32_t right, int32_t bottom, CGump* parent, ButtonType type, int32_t state,
                ButtonCallback callback, bool shownWhileMinimized);
    ~CButtonGump() override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override { ForwardRButtonToParent(this, x, y, true); }
    void OnRButtonUp(int32_t x, int32_t y) override { ForwardRButtonToParent(this, x, y, false); }
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override { hover = false; }
    void HandleMouseIdle() override;
    void Update() override;

    ButtonType type = kPushButton;
    int32_t repeatCountdown = 0;
    int32_t parameter = 0;
    int32_t pressedArt = 0;
    int32_t hoverArt = 0;
    int32_t flashPeriod = 10;
    int32_t flashLength = 1;
    int32_t flashArt = 0;
    bool storeParameter = false;
    bool disabled = false;
    bool ownFaces = false;
    bool hover = false;
    bool pixelHitTest = true;
    ButtonCallback callback = nullptr;
    bool held = false;
    bool flashPhase = false;
    int32_t flashCounter = 0;

protected:
    void RunCallback();
};

class CTextButtonGump : public CButtonGump {
public:
    static constexpr GumpKind kKind = GumpKind::TextButton;
    const GumpKindMark<kKind> kindMark_{this};
    CTextButtonGump(int32_t x, int32_t y, CGump* parent, ButtonType type, int32_t state, ButtonCallback callback,
                    int32_t normalArt, int32_t pressedArt, bool shownWhileMinimized);
    ~CTextButtonGump() override;

    void SetText(const CWideString& text);
    void SetTextFromCliloc(int32_t number);
    void SetTextColor(uint16_t colour) { captionColour = colour; }

    // The caption of a hovered, flashing or pressed button. Every text button stands on the
    // light wood faces (2443, 2445) whose black captions read at rest, so the lit caption is a
    // dark red there: a bright yellow would vanish on the wood.
    static constexpr uint16_t kLitCaptionColour = 0x4000;

    void Draw(const ScreenRect& clip) override;
    void Update() override;

    int32_t captionX = 0;
    int32_t captionY = 0;
    uint16_t captionColour = 1;
    CWideString caption;
    uint8_t lastLook = 0;  // 0 none yet, 1 normal, 2 hover or flash, 3 pressed

private:
    void CentreCaption();
};

class CThumbGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Thumb;
    const GumpKindMark<kKind> kindMark_{this};
    CThumbGump(int32_t x, int32_t y, bool vertical, int32_t trackEnd, CGump* parent, int32_t art);

    void SetPosition(int32_t position, int32_t range);
    void UpdateFromTextLines();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override { ForwardRButtonToParent(this, x, y, true); }
    void OnRButtonUp(int32_t x, int32_t y) override { ForwardRButtonToParent(this, x, y, false); }
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override { hover = false; }

    bool vertical = true;
    bool hover = false;
    int32_t trackStartX = 0;
    int32_t trackEndX = 0;
    int32_t trackStartY = 0;
    int32_t trackEndY = 0;
    uint16_t hoverArt = 0;
    bool dragging = false;

private:
    void Position(int32_t& position, int32_t& range) const;
};

class CToggleControlGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ToggleControl;
    const GumpKindMark<kKind> kindMark_{this};
    CToggleControlGump(int32_t x, int32_t y, CGump* parent, int32_t boxArt, int32_t checkedArt, uint16_t font,
                       uint16_t hue, const char* text, bool checked, int32_t disabledArt, int32_t disabledCheckedArt);
    ~CToggleControlGump() override;

    void Redraw();

    void Draw(const ScreenRect& clip) override { DrawFrameZero(this, clip); }
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override { ReleaseAndForwardRButtonUp(this, x, y); }
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;

    int32_t checkedArt = 0;
    int32_t disabledArt = 0;
    int32_t disabledCheckedArt = 0;
    int32_t hoverArt = 0;
    int32_t hoverCheckedArt = 0;
    bool pressed = false;
    bool hover = false;
    bool checked = false;
    bool disabled = false;
};
