// The 8-bit text entry control: account names, passwords, amounts, numbers, selection boxes and
// text queries. It keeps its text, caret and horizontal scroll itself, paints its face into
// frame 0 whenever something changes, takes keys while it holds the keyboard focus and reports
// Tab, Enter, Escape, clicks, selections and every change to its parent.
#pragma once
#include <cstdint>

#include "gumps/gump.h"
#include "gumps/line_editor.h"

enum InputControlMode : uint8_t { kInputText = 0, kInputNumber = 1, kInputSelect = 2 };

class CInputControlGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::InputControl;
    const GumpKindMark<kKind> kindMark_{this};
    // The text buffer holds this many characters (and a terminator).
    static constexpr int32_t kMaxText = 183;

    CInputControlGump(int32_t x, int32_t y, CGump* parent, int32_t art, int32_t secondArt, InputControlMode mode,
                      int32_t maximum, uint16_t font, uint16_t hue, bool editable, bool centred, int32_t width);
    CInputControlGump(int32_t x, int32_t y, CGump* parent, int32_t width, int32_t height, InputControlMode mode,
                      int32_t maximum, uint16_t font, uint16_t hue, bool editable, bool centred, bool bar);
    ~CInputControlGump() override;

    // Repaints frame 0 from the state.
    virtual void Redraw();
    bool ScrollToCaret();
    // Copies a text into the buffer (cut to the buffer, and to the maximum in text and select
    // modes); the caret goes to its end. The creator redraws.
    void SetText(const char* text);
    const char* GetText() const { return text; }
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

    bool pressed = false;
    uint32_t pressTime = 0;
    int32_t clickCount = 0;
    bool editable = false;
    bool password = false;
    bool readOnly = false;
    bool centred = false;
    bool alphanumericOnly = false;
    bool nameCharactersOnly = false;
    bool barBackground = false;
    bool plainBackground = false;
    bool wrap = false;
    bool keepWithinWidth = false;
    bool playerPick = false;
    bool hover = false;
    bool highlight = false;
    uint16_t emptyTextArt = 0;
    uint16_t hoverArt = 0;
    uint16_t highlightArt = 0;
    uint8_t leftMargin = 3;
    uint8_t topMargin = 2;
    InputControlMode mode = kInputText;
    uint32_t numberValue = 0;
    char text[kMaxText + 1] = {};
    int32_t secondArt = 0;
    int32_t maximum = 0;
    int32_t caret = 0;
    int32_t scrollStart = 0;
    uint16_t font = 0;
    uint16_t hue = 0;
    // The caret's hue: the dark 902 of the fields on paper; a field on dark ground sets its own.
    uint16_t caretHue = 902;

protected:
    // Grows a label's frame to its font's height.
    void FitLabelHeight();

    // What the framed variant changes.
    virtual uint16_t TextHue() const { return hue; }
    virtual void PaintBackground(uint16_t* block, int32_t art);
    virtual void PaintExtras(uint16_t*) {}
    virtual bool RedrawsOnHover() const { return hoverArt != 0; }

private:
    void Setup();
    // The shared editing over text, caret and scrollStart.
    LineEditor<char> Editor();
    void Changed();
    // The text as shown: the '*' string in password mode, the value's digits in number mode.
    void Shown(char* out, int32_t size) const;
    void StartPick();
    void TextKey(uint32_t key);
    void EraseKey(bool isDelete);
};

class CFramedInputControlGump : public CInputControlGump {
public:
    CFramedInputControlGump(int32_t x, int32_t y, CGump* parent, int32_t width, int32_t height, InputControlMode mode,
                            int32_t maximum, uint16_t font, uint16_t hue, bool editable, bool centred, bool bar);

    int32_t iconArt = -1;
    uint16_t hoverHue = 0;
    uint16_t highlightHue = 0;

protected:
    uint16_t TextHue() const override;
    void PaintBackground(uint16_t* block, int32_t art) override;
    void PaintExtras(uint16_t* block) override;
    bool RedrawsOnHover() const override { return hoverArt != 0 || hoverHue != 0; }
    void LightenField(uint16_t* block);
};

// The control waiting for a player pick, or null.
extern GumpRef<CInputControlGump> PendingPickControl;
// The target callback of a player pick.
class CDrawItem;
void InputControlTargetPicked(CDrawItem* picked);
