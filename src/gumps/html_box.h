// HTMLBox: the gump that shows an HTMLDocument: a framed (or frameless) area with the laid-out
// text, scrolling, clickable links, mouse selection and, unless read-only, a small UTF-16
// editor over the document's first run (caret, selection, cut and paste, line breaks).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/screen_rect.h"
#include "gumps/chat_widget.h"
#include "gumps/gump.h"
#include "gumps/html_document.h"

// Where the box last moved to and the size it was last resized to.
struct HTMLBoxLastRectState {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
extern HTMLBoxLastRectState HTMLBoxLastRect;
// The text last cut with Shift+Delete.
extern std::u16string HTMLBoxCutBuffer;

// The GM call window is one of these with its menu flag set: a right press opens the GM tool
// menu, and a press while a target is pending answers it with the call's customer.
// A chat widget: its parent is its owner, which hears its presses, releases, drags, right
// releases and idle notices; its scroll bar (a ChatScrollBar child) reports to it.
class HTMLBox : public ChatWidget {
public:
    static constexpr int32_t kMaxText = 30000;
    static constexpr int32_t kMaxSingleLine = 100;
    static constexpr int32_t kScrollStep = 18;

    HTMLBox(CGump* owner, int32_t code, int32_t flags, int32_t tabToOwner, bool add);
    ~HTMLBox() override;

    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetHTML(const char16_t* text, int32_t defaultColour);
    void Redraw();
    void TakeFocus();
    bool InsertText(const std::u16string& text);
    void DeleteSelection(bool cut);
    void DeleteAtCaret();
    void ScrollToCaret();
    // The scroll bar's notices.
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;
    // Inverts the pixels of the rectangle (limited to the block): a highlighted row. Zero
    // (transparent) pixels, and white ones, become 1, the darkest visible value.
    static void InvertRect(uint16_t* block, const ScreenRect& rect);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void HandleKey(uint32_t key) override;

    // Shift as the editor counts it (neither Ctrl nor Alt held); tests replace the probe.
    static bool ShiftOnly();
    static void SetShiftProbe(std::function<bool()> probe);

    int32_t code = 0;
    int32_t tabToOwner = 0;
    uint8_t highlight = 0;
    uint8_t placeholder = 1;
    uint8_t draggable = 0;
    uint8_t resizable = 0;
    uint8_t resizing = 0;
    uint8_t moving = 0;
    uint16_t menu = 0;  // a right press opens the GM tool menu
    int32_t maxScroll = 1;
    int32_t scroll = 0;
    int32_t caret = -1;
    int32_t selectionEnd = -1;
    int32_t frameArts[9] = {};
    int32_t flags = 0;
    ScreenRect textRect{};
    std::unique_ptr<HTMLDocument> document;
    GumpRef<ChatScrollBar> scrollBar;  // a child; null with kNoScrollBar

private:
    int32_t FirstRunLength() const;
    std::u16string& FirstRunText();
    bool Editable() const;
    bool InText(int32_t x, int32_t y) const;
    void ClearPlaceholder();
    void PaintFrame(uint16_t* px, int32_t w, int32_t h);
    void SetScroll(int32_t value);
    void UpdateThumb();
    void FollowLinkAt(int32_t x, int32_t y);
};
