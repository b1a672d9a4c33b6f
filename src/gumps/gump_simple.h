// Small gumps the rest of the program builds on: the picture (CDumbGump), the sign
// (CSignGump), the message and progress box (CWaitingGump) with CGumpManager::MessageBox, and
// the right-click close shared by many windows.
#pragma once
#include <cstdint>

#include "gumps/gump.h"

// Releases the capture and deletes the gump.
void CloseOnRightClick(CGump* gump, int32_t x, int32_t y);

class CDumbGump : public CGump {
public:
    // `pixels` (width x height, or null) are copied; `art` (or -1) is drawn over them with the
    // plain copy.
    CDumbGump(int32_t x, int32_t y, CGump* parent, int32_t width, int32_t height, int32_t imageId,
              const uint16_t* pixels, int32_t art);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t, int32_t) override { return false; }
    bool IsClosable() override { return false; }

    int32_t imageId = 0;
};

class CSignGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Sign;
    const GumpKindMark<kKind> kindMark_{this};
    // The first text is not shown; the second is written into the art's text area.
    CSignGump(int32_t x, int32_t y, int32_t art, const char* firstText, const char* secondText, CObj* owner);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override { CloseOnRightClick(this, x, y); }
    void HandleMouseDrag(int32_t x, int32_t y) override;

    bool dragging = false;
};

class CWaitingGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Waiting;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kTextBytes = 512;

    // x and y are not used: the box centres itself on the game area. Text longer than the
    // buffer is cut (511 8-bit characters or 255 UTF-16 units).
    CWaitingGump(int32_t x, int32_t y, const char* text, CGump* owner, bool cancelStyle, bool large,
                 bool closeDisconnects, bool innerFrame);
    CWaitingGump(int32_t x, int32_t y, const char16_t* text, CGump* owner, bool cancelStyle, bool large,
                 bool closeDisconnects, bool innerFrame);
    ~CWaitingGump() override;

    void ComposeText();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleKey(uint32_t key) override;
    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }

    // Called for every gump being deleted: a box forgets it as owner and as the focus to give
    // back.
    static void ForgetReferencesTo(CGump* gump);

    bool dragging = false;
    bool large = false;
    bool closeDisconnects = false;
    alignas(char16_t) uint8_t textBuffer[kTextBytes] = {};
    GumpRef<CGump> ownerGump;
    GumpRef<CGump> previousFocus;
    bool busy = false;
    bool wide = false;
    GumpRef<CGump> button;

private:
    void Build(bool cancelStyle, bool innerFrame);
    // The height of the text wrapped to the box's text width, in the box's font.
    int32_t TextHeight() const;
};

// The action of a waiting box's button and of Enter: the owner is shown again, then the box
// goes (with every connection when it was made to disconnect).
void CloseWaitingGump(CGump* box);
