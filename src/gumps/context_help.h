// ContextHelp: the window of the context help. A movable 400 x 300 window with a title, a
// read-only HTMLBox that shows the current help page, and four buttons below it: back, index,
// recent topics and search. Its links lead to other help pages (ContextHelpManager). At most
// one exists; ContextHelpWindow names it and its destructor clears that pointer.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/gump.h"

class CTextButtonGump;
class CUnicodeInputControlGump;
class HTMLBox;

class ContextHelp : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::ContextHelp;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 300;
    static constexpr int32_t kTitleText = 3010000;
    static constexpr int32_t kFirstCaption = 3010002;
    static constexpr int32_t kFrameArt = 2600;
    static constexpr int32_t kSearchArt = 3507;
    static constexpr int32_t kTextColour = 902;

    // Builds the window centred in the drawing area and adds it as a top-level gump; the
    // caller stores it in ContextHelpWindow.
    ContextHelp();
    ~ContextHelp() override;

    // Follows a help link other than "?Topic" and "?ForceTopic": "?RelatedTopicsN", "?Index"
    // or '?' and a topic number.
    void HandleLink(const std::u16string& address);
    // The page text into the HTML box.
    void ShowPage(const std::u16string& page);

    void HandleButtonPress(int32_t button) override;
    void HandleEnter() override { HandleButtonPress(3); }
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void Draw(const ScreenRect& clip) override;

    GumpRef<HTMLBox> htmlBox;
    uint8_t movable = 1;
    uint8_t sticky = 0;
    int32_t dragging = 0;
    int32_t searchX = 0;
    int32_t searchY = 0;
    GumpRef<CTextButtonGump> buttons[4] = {};  // back, index, recent topics, search
    GumpRef<CUnicodeInputControlGump> searchBox;
};

// The open context help window, or null.
extern GumpRef<ContextHelp> ContextHelpWindow;

// Opens the window on the current help page, or keeps the open one on screen and raises it
// (the menu bar's "< ? >" button and F1).
void OpenOrRaiseContextHelp();
