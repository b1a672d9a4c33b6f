// The GM chat window (`CGMChatGump`): a title line, a message pane with its scroll bar and an
// input line, built from a second set of the chat widgets (their own type answers, no tooltips
// of their own, a scroll bar two pixels wider than its track, and text at a space width of 6
// without soft edges). Typed lines go to the service as "/m" lines, "/m" lines from the service
// are added to the pane, and every close says goodbye with "/e". At most one is open.
#pragma once
#include <cstdint>
#include <string>

#include "chat/window_clicks.h"
#include "gumps/chat_widget.h"

class CButtonGump;

// The GM chat window's widgets: the chat family's classes with the GM chat window's answers.
class GMChatBorder : public ChatBorder {
public:
    static constexpr GumpKind kKind = GumpKind::GMChatWidget;
    const GumpKindMark<kKind> kindMark_{this};
    explicit GMChatBorder(CGump* owner) : ChatBorder(owner) { nameTag = "GMChatBorder"; }
    // The GM widgets skip the chat family's tooltip and show the plain gump's.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override { CGump::GetTooltipText(result, x, y); }
};

class GMChatScrollBar : public ChatScrollBar {
public:
    static constexpr GumpKind kKind = GumpKind::GMChatWidget;
    const GumpKindMark<kKind> kindMark_{this};
    explicit GMChatScrollBar(CGump* owner) : ChatScrollBar(owner) { nameTag = "GMChatScrollBar"; }
    // As SetHeight, two pixels wider than the track art.
    void SetHeightWide(int32_t x, int32_t y, int32_t height);
    // The GM widgets skip the chat family's tooltip and show the plain gump's.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override { CGump::GetTooltipText(result, x, y); }
};

class GMChatTextBox : public ChatTextBox {
public:
    static constexpr GumpKind kKind = GumpKind::GMChatWidget;
    const GumpKindMark<kKind> kindMark_{this};
    GMChatTextBox(CGump* owner, bool wrap, bool selectable, int32_t lineLimit, int32_t sourceId, int32_t background)
        : ChatTextBox(owner, wrap, selectable, lineLimit, sourceId, background) {
        nameTag = "GMChatTextBox";
        fontFamily = ChatFontFamily::GMChat;
    }
    // The GM widgets skip the chat family's tooltip and show the plain gump's.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override { CGump::GetTooltipText(result, x, y); }
};

class CGMChatGump : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::GMChat;
    const GumpKindMark<kKind> kindMark_{this};
    const GumpKindMark<GumpKind::GMChatWidget> gmChatWidgetMark_{this};
    static constexpr int32_t kInputAreaHeight = 120;
    static constexpr int32_t kLowestInputTop = 90;
    static constexpr int32_t kIconArt = 2642;
    static constexpr int32_t kMessageLines = 256;
    static constexpr int32_t kInputLines = 12;

    CGMChatGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t session, const std::u16string& requester);
    ~CGMChatGump() override;

    // The open GM chat window, or null.
    static CGMChatGump* Instance();

    // A line in the pane with the colours of the speaker type; first..last in the second colour.
    void AddMessage(const std::u16string& text, int32_t speakerType, int32_t first = -1, int32_t last = -1,
                    const char* tag = nullptr);
    // A "/m" line of the service: the pane shows its text without the command. The service
    // relays the user's own lines back in the form this window sends them (the session number,
    // the requester name, the text); those show only the text, as the user typed it.
    void AddServiceLine(const std::u16string& line);
    std::u16string ShownText(const std::u16string& line) const;
    void LayoutBorders();
    void LayoutPanes();
    // The top of the input area: the larger of H - 120 and 90.
    int32_t InputTop() const;

    // ChatWidget
    void ItemActivated(const std::u16string& value, CGump* child) override;
    bool TextSubmitted(const std::u16string& text, CGump* child) override;
    void FocusLost() override;
    // The keyboard goes to the input line, as a click into the window gives it.
    void TakeKeyboard();

    // CGump
    CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude) override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    // A right click closes the window, as it closes the other windows.
    void OnRButtonUp(int32_t, int32_t) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    // The new size without a minimum.
    void Resize(int32_t width, int32_t height, int32_t mode) override;
    void HandleKey(uint32_t key) override;
    void HandleButtonPress(int32_t) override {}
    bool HasTransparency() override { return false; }

    GumpRef<CButtonGump> minimizeButton;
    GumpRef<CButtonGump> resizeGrip;
    GumpRef<CButtonGump> closeButton;
    GumpRef<GMChatTextBox> titleLine;
    GumpRef<GMChatTextBox> inputLine;
    GumpRef<GMChatTextBox> messagePane;
    GumpRef<GMChatScrollBar> scrollBar;
    GumpRef<GMChatBorder> edges[7] = {};
    int32_t inputAreaHeight = kInputAreaHeight;
    int32_t session = 0;
    std::u16string requester;
    WindowClicks clicks;
    int32_t restoredFlag = 0;

private:
    std::u16string SessionText() const;
    // Ends the press: releases the capture when it is this window's or one of its panes'.
    void ReleasePress();
};
