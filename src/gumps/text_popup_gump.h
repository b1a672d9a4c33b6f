// CTextPopupGump: the small, movable window that shows an object's help text when the pointer
// rests on it (the server answers the help request 0xB6 with 0xB7). The help popups are for
// clients whose language is not English: CheckLanguageIsEnglish decides once whether they are
// wanted.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/gump.h"

// FIXME: the popup is still to be rebuilt from the chat widgets that now exist (a ChatTextBox,
// a ChatScrollBar and four ChatBorder children); until that rebuild it paints its edges and its
// wrapped text into its own face and scrolls the text by lines itself.
class CTextPopupGump : public CGump {
public:
    static constexpr int32_t kHorizontalEdgeArt = 2700;
    static constexpr int32_t kVerticalEdgeArt = 2701;
    static constexpr int32_t kScrollBarArt = 252;
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 100;

    // Builds the popup at (x, y) with the given size and text and adds it as a top-level gump.
    CTextPopupGump(int32_t x, int32_t y, int32_t width, int32_t height, const std::u16string& text);
    ~CTextPopupGump() override;

    // The scroll bar's notices: to the fraction position / range, or one line up (< 0) or down.
    void ThumbMoved(int32_t position, int32_t range);
    void ScrollStep(int32_t direction);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    bool HasTransparency() override { return false; }
    bool IsChatWidget() override { return true; }

    // True while `gump` is a popup being dragged: the mouse manager keeps it open then.
    static bool KeepsOpen(CGump* gump);

    const std::u16string& Text() const { return text; }
    int32_t ScrollOffset() const { return scroll; }
    int32_t ScrollRange() const { return maxScroll; }

    uint8_t dragging = 0;
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;

private:
    void Paint();

    std::u16string text;
    ScreenRect textRect{};
    int32_t scroll = 0;     // pixels of text above the box
    int32_t maxScroll = 0;  // the text's height beyond the box
};

// The popup-help settings that the configuration and the options window change while the
// program runs, and the popup position the desktop layout file remembers.
namespace PopupHelp {
// The sticky state is the PopupHelpSticky option itself: a sticky popup opens where the last
// one was dragged to instead of centred on the pointer.
void SetSticky(int32_t on);
void SetTextColour(int32_t colour);
void SetFont(int32_t font);
uint16_t TextColour();
int32_t Font();
// The remembered popup position.
void SetRememberedPosition(int32_t x, int32_t y);
void GetRememberedPosition(int32_t& x, int32_t& y);
// Back to the start-up values (tests).
void Reset();
}  // namespace PopupHelp

// The first call starts the language manager and turns the PopupHelpEnabled option off for an
// English client and on for any other language, unless the configuration set the option; later
// calls do nothing.
void CheckLanguageIsEnglish();
// Lets the next CheckLanguageIsEnglish decide again (tests, a fresh program start).
void ResetLanguageCheck();
