// CTextPopupGump: the small, movable window that shows an object's help text when the pointer
// rests on it (the server answers the help request 0xB6 with 0xB7). The help popups are for
// clients whose language is not English: CheckLanguageIsEnglish decides once whether they are
// wanted.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/chat_widget.h"

class ChatBorder;
class ChatScrollBar;
class ChatTextBox;

// Built from the chat widgets: a text box for the text, a scroll bar beside it and four edges.
// The children forward presses, releases and drags to the popup, which moves it.
class CTextPopupGump : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::TextPopup;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kHorizontalEdgeArt = 2700;
    static constexpr int32_t kVerticalEdgeArt = 2701;
    static constexpr int32_t kScrollBarArt = 252;
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 100;

    // Builds the popup at (x, y) with the given size and text and adds it as a top-level gump.
    CTextPopupGump(int32_t x, int32_t y, int32_t width, int32_t height, const std::u16string& text);
    ~CTextPopupGump() override;

    // The scroll bar's notices scroll the text box; the text box's moves the thumb.
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;
    void ScrollChanged(int32_t position, int32_t range, int32_t sourceId) override;

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;

    // True while `gump` is a popup being dragged: the mouse manager keeps it open then.
    static bool KeepsOpen(CGump* gump);

    // The text shown (empty when the text box is gone).
    std::u16string Text() const;

    GumpRef<ChatTextBox> textBox;
    GumpRef<ChatScrollBar> scrollBar;
    GumpRef<ChatBorder> topEdge;
    GumpRef<ChatBorder> bottomEdge;
    GumpRef<ChatBorder> leftEdge;
    GumpRef<ChatBorder> rightEdge;
    uint8_t dragging = 0;
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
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
// The remembered popup position: the desktop layout's own (DesktopLayout::State), so the
// desktop file saves the place a popup was dragged to and a start brings it back.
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
