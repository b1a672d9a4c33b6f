// The UTF-16 text field: a child control that shows a line (or a word-wrapped block) of
// UTF-16 text over a gump art or a cleared background, keeps a caret while it holds the
// keyboard focus, scrolls sideways to keep the caret in view, can mask its text with
// asterisks, and reports Tab, Enter, Escape, double clicks and every change to its owner.
#pragma once
#include <cstdint>

#include "gumps/gump.h"
#include "gumps/line_editor.h"

class CUnicodeInputControlGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::UnicodeInputControl;
    const GumpKindMark<kKind> kindMark_{this};
    // The text buffer holds this many characters and a terminator.
    static constexpr int32_t kMaxText = 181;

    // Over an art: the art's size, one pixel taller.
    CUnicodeInputControlGump(int32_t x, int32_t y, CGump* owner, int32_t art, int32_t disabledArt, int32_t maxLength,
                             int32_t hue, bool focusOnClick);
    // Without art: a cleared background of the given size.
    struct NoArt {};
    CUnicodeInputControlGump(NoArt, int32_t x, int32_t y, CGump* owner, int32_t width, int32_t height,
                             int32_t maxLength, int32_t hue, bool focusOnClick);
    ~CUnicodeInputControlGump() override;

    // Repaints the image from the state; owners call it after changing text, flags or colour.
    void Redraw();
    // Copies at most maxLength characters (and the buffer's room) into the text; caret to its end.
    void SetText(const char16_t* value);
    const char16_t* GetText() const { return text; }
    int32_t TextLength() const;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseIdle() override;
    void HandleKey(uint32_t key) override;

    int32_t dragging = 0;
    int32_t pressed = 0;
    uint32_t clickTime = 0;
    int32_t clickState = 0;  // 0 none, 1 one click, 2 double click
    int32_t focusOnClick = 0;
    int32_t passwordMask = 0;
    int32_t disabled = 0;
    int32_t alphanumericOnly = 0;
    int32_t clearBackground = 0;
    int32_t multiLine = 0;
    int32_t fixedWidth = 0;
    int32_t hovering = 0;
    int32_t showPressedArt = 0;
    uint16_t emptyArt = 0;
    uint16_t hoverArt = 0;
    uint16_t pressedArt = 0;
    uint8_t leftMargin = 3;
    uint8_t topMargin = 2;
    char16_t text[kMaxText + 1] = {};
    int32_t art = 0;
    int32_t disabledArt = 0;
    int32_t maxLength = 0;
    int32_t caret = 0;
    int32_t firstVisible = 0;
    uint16_t textColour = 0;

private:
    void Setup(int32_t hue);
    // The shared editing over text, caret and firstVisible.
    LineEditor<char16_t> Editor();
    void Changed();
    // The text as shown: one '*' per character with the password mask.
    void Shown(char16_t* out) const;
    void KeepCaretVisible();
    void Erase(bool isDelete);
    void Insert(char16_t c);
};
