// The messenger windows' common base (`CMessengerGump`) and its two small boxes.
//
// A messenger window is a resizable frame painted from nine art pieces (2600-2608), a title
// line, an optional message text, up to four header lines (TO:, FROM:, DATE:, SUBJECT:), a bar
// of up to fifteen buttons chosen by kind and placed by placement code, one main box, and a
// minimised form whose icon shows whether unread mail waits. Child windows report back through
// `HandleCommand`; `UpdateButtons` runs before every draw.
//
// `CMessengerConfirmGump` asks a question with two answers; `CMessengerNoticeGump` tells
// something with one. Both are 150 by 100 at least, without a resize grip, and added as
// children of their parent (top-level without one).
#pragma once
#include <cstdint>
#include <string>

#include "chat/window_clicks.h"
#include "gumps/chat_widget.h"
#include "gumps/gump_buttons.h"

class CAddressListBox;
class CMessageListBox;
class HTMLBox;

// The bar buttons (art N normal, N+1 under the mouse, N+2 pressed).
enum MessengerButtonKind : int32_t {
    kMessengerResize = 0,
    kMessengerMinimize = 1,
    kMessengerClose = 2,
    kMessengerAnswer = 3,  // first answer of a box
    kMessengerCancel = 4,  // second answer
    kMessengerCheck = 14,  // a two-state button used as a check box
};

class CMessengerGump : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::Messenger;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kButtonKinds = 15;
    static constexpr int32_t kFrameArt = 2600;
    static constexpr int32_t kIconArt = 4001;
    static constexpr int32_t kUnreadIconArt = 4000;
    static constexpr int32_t kRestoreSound = 81;
    static constexpr int32_t kLabelRight = 120;
    static constexpr int32_t kHeaderStep = 23;
    // Between the message text and the frame's sides, and between the text and the buttons.
    static constexpr int32_t kTextMargin = 6;
    // The tooltips of the command buttons, one a kind from kMessengerAnswer on (the kind added
    // to the first), and the one of the button that sends a message being written: the faces
    // are marks too small for a word.
    static constexpr int32_t kFirstButtonTooltip = 100100;
    static constexpr int32_t kSendTooltip = 100115;

    CMessengerGump();
    ~CMessengerGump() override;

    // Nothing for a kind outside 0..14 or one already present.
    void AddButton(int32_t kind, int32_t placement);
    // A value of 0 or less keeps the present one; the window grows to hold its message text, the
    // children are laid out again and the frame is painted again when the window is next drawn
    // or hit.
    void Relayout(int32_t width, int32_t height);
    // Paints the frame block now: the frame, the title, the message text, the headers and the
    // check box's label. A window laid out again (or never drawn) before the next frame is
    // otherwise painted once, when it is drawn: a burst of service lines can open many boxes.
    void DrawFrame();
    void LayoutChildren();

    // A child window's answer; the return value tells it whether it may close.
    virtual bool HandleCommand(int32_t /*code*/, int32_t /*a*/, int32_t /*b*/) { return true; }
    // A child window's answer that carries a text (an edited description, a chosen address).
    virtual bool HandleCommandText(int32_t /*code*/, const std::u16string& /*text*/) { return true; }
    // Enables and disables bar buttons before each draw.
    virtual void UpdateButtons() {}
    // The close button and a right click: the window goes (a window may ask first).
    virtual void CloseWindow();
    // Enables or disables the bar button of `kind` when it exists.
    void EnableButton(int32_t kind, bool enabled);

    CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude) override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    // Raised to the minimum, then as Relayout.
    void Resize(int32_t width, int32_t height, int32_t mode) override;
    void HandleKey(uint32_t key) override;
    bool HasTransparency() override { return false; }

    CButtonGump* button(int32_t kind) const { return kind >= 0 && kind < kButtonKinds ? buttons[kind] : nullptr; }
    int32_t placement(int32_t kind) const { return kind >= 0 && kind < kButtonKinds ? placements[kind] : 0; }

    GumpRef<CButtonGump> buttons[kButtonKinds] = {};
    int32_t placements[kButtonKinds] = {};
    bool titleCentred = false;
    bool bodyBelowText = false;
    std::u16string title;
    std::u16string messageText;
    bool showTo = false, showFrom = false, showDate = false, showSubject = false;
    std::u16string toText, fromText, dateText, subjectText;
    std::u16string checkLabel;
    GumpRef<CAddressListBox> addressList;
    GumpRef<CMessageListBox> messageList;
    GumpRef<HTMLBox> recipientBox;
    GumpRef<HTMLBox> subjectBox;
    GumpRef<HTMLBox> bodyBox;
    int32_t minWidth = 320;
    int32_t minHeight = 160;
    WindowClicks clicks;
    int32_t unused = 0;

protected:
    // The end of every subclass constructor: place, size (at least the minimum), paint, and
    // add the window under `owner` (top-level without one).
    void Finish(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height);

private:
    void PaintIcon(int32_t art);
    // Grows the window until its message text fits between the frame's sides and above the
    // buttons, each with a margin.
    void FitMessageText();
    void PaintStale() override { DrawFrame(); }
};

// A question with two answers (kinds 3 and 4).
class CMessengerConfirmGump : public CMessengerGump {
public:
    static constexpr GumpKind kKind = GumpKind::MessengerConfirm;
    const GumpKindMark<kKind> kindMark_{this};
    // The code that opens the GM chat window when a box without a parent is answered yes.
    static constexpr int32_t kOpenGMChat = 51;

    CMessengerConfirmGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                          const std::u16string& text);
    void HandleButtonPress(int32_t command) override;

    int32_t code = 0;
};

// A notice with one answer (kind 3).
class CMessengerNoticeGump : public CMessengerGump {
public:
    static constexpr GumpKind kKind = GumpKind::MessengerNotice;
    const GumpKindMark<kKind> kindMark_{this};
    CMessengerNoticeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                         const std::u16string& text);
    void HandleButtonPress(int32_t command) override;

    int32_t code = 0;
};
