// The party windows.
//
// PartyGump: the party manifest. One row per member of the party table with a Tell button,
// Kick buttons while the player leads, the buttons to add a member, to send the party a line
// and to leave (or disband) the party, and the "can loot me" toggle. At most one is open.
//
// CPartyChatGump: a small window of the chat widget family that collects the party's lines.
// At most one is open; it opens only while the player is in a party.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/chat_widget.h"
#include "gumps/gump.h"
#include "gumps/gump_press.h"

class CButtonGump;
class CToggleControlGump;

class PartyGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Party;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kFrameWidth = 450;
    static constexpr int32_t kFrameHeight = 480;
    static constexpr int32_t kRows = 10;
    static constexpr uint16_t kTextHue = 902;
    // Button parameters.
    static constexpr int32_t kTellFirst = 10;
    static constexpr int32_t kKickFirst = 20;
    static constexpr int32_t kAddMember = 50;
    static constexpr int32_t kPartyLine = 60;
    static constexpr int32_t kLeave = 70;
    static constexpr int32_t kOk = 99;

    PartyGump();
    ~PartyGump() override;

    static PartyGump* Instance();

    // Follow the leader flag: the Add functions do nothing unless the player leads, and add
    // only the buttons that are missing.
    void AddKickButtons();
    void RemoveKickButtons();
    void AddAddMemberButton();
    void RemoveAddMemberButton();
    // Paints the background, the rows and the fixed texts again (the member records changed).
    void RedrawBackground();

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleButtonPress(int32_t parameter) override;

    GumpRef<CButtonGump> kickButtons[kRows] = {};
    GumpRef<CButtonGump> addMemberButton;
    GumpRef<CToggleControlGump> lootToggle;

private:
    void RedrawTexts();
    CButtonGump* MakeButton(int32_t bx, int32_t by, int32_t art, int32_t pressed, int32_t hover, int32_t parameter);

    GumpPressRecord press;
    // What the changing texts were last drawn for.
    bool drawnLeader = false;
    bool drawnChecked = false;
    bool textsDrawn = false;
    std::string drawnNames;
};

class CPartyChatGump : public ChatWidget {
public:
    static constexpr int32_t kLineLimit = 128;
    static constexpr int32_t kResizeArt = 2703;

    CPartyChatGump(const std::u16string& title, int32_t x, int32_t y, int32_t width, int32_t height);
    ~CPartyChatGump() override;

    static CPartyChatGump* Instance();

    // A party line in the party message colour.
    void AddMessage(const std::u16string& text);
    // Lays the edges, the scroll bar, the text box and the resize handle out for the size.
    void Resize(int32_t width, int32_t height);
    // The resize outline's answer: the same for the new size.
    void Resize(int32_t width, int32_t height, int32_t) override { Resize(width, height); }

    void Draw(const ScreenRect& clip) override { DrawWithChildren(clip); }
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void ScrollChanged(int32_t position, int32_t range, int32_t sourceId) override;
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;

    GumpRef<ChatBorder> edges[4] = {};  // top, bottom, left, right
    GumpRef<ChatScrollBar> scrollBar;
    GumpRef<ChatTextBox> textBox;
    GumpRef<CGump> resizeHandle;

private:
    GumpPressRecord press;
};

// Brings the open party window to the front (kept on screen) or opens one.
PartyGump* OpenPartyGump();
// While the player is in a party: brings the party chat window to the front or opens one;
// otherwise nothing opens (null).
CPartyChatGump* OpenPartyChatGump();
