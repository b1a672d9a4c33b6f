// The GM call tools: game masters and counselors answer help calls from a global call queue.
// The server reports the queue's size (0xCB) and hands out one call at a time (0xC3), shown as
// HTML in a call window (an HTMLBox); a right press on that window opens the GM tool menu, whose
// choices go out as "=" speech commands or as text commands (0x12). "&Escalate" opens
// CEscalateGump, whose text goes to the server with the escalation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gumps/gump.h"

class HTMLBox;

// 0xC3 decoded.
struct GlobalQueueCallRecord {
    uint32_t callId = 0;
    uint32_t queueNumber = 0;     // shown in brackets
    uint32_t customer = 0;        // shown after the name; the player commands' target
    uint32_t customerSerial = 0;  // 0xFFFFFFFF while the customer is offline
    std::string customerName;
    std::string serverName;
    uint32_t seconds = 0;
    uint16_t facet = 0;
    int32_t x = 0, y = 0, z = 0, volume = 0, rank = 0, unused = 0, type = 0;
    uint8_t onThisServer = 0;
    char code[4] = {};
    std::u16string text;
};
constexpr uint32_t kNoCall = 0xFFFFFFFFu;

[[nodiscard]] bool DecodeGlobalQueueCount(const uint8_t* msg, uint32_t& calls);
[[nodiscard]] bool DecodeGlobalQueueCall(const uint8_t* msg, GlobalQueueCallRecord& out);
void HandleGlobalQueueCount(const uint8_t* msg);
void HandleGlobalQueueCall(const uint8_t* msg);
void RegisterGMCallHandlers();
// After decoding (tests call it directly).
void ShowGlobalQueueCall(const GlobalQueueCallRecord& call);

// "%dh " above 3600 seconds, "%dm " for the remaining minutes above 60, then "%ds".
std::string CallTimeText(uint32_t seconds);
// The call window's HTML; the server's texts are escaped so that they show as written.
std::u16string CallHTML(const GlobalQueueCallRecord& call);

// What the tools keep between calls.
struct GMCallState {
    bool haveCall = false;
    GlobalQueueCallRecord call;
    GumpRef<HTMLBox> window;               // the current call window, or null
    int32_t rect[4] = {10, 10, 300, 170};  // x, y, width, height the window reopens at
    uint32_t markedCustomer = 0;           // drawn highlighted in the world
};
GMCallState& GMCall();
// The live call window, or null.
HTMLBox* GMCallWindow();
uint32_t GMCallMarkedCustomer();
void ResetGMCall();

// The GM tool menu's commands.
enum class GMCommand : int32_t {
    FindPlayer = 100,
    GotoScene,
    Transfer,
    Jail,
    SeeSkills,
    Follow,
    StopFollow,
    Escalate,
    Close,
    // Resolutions 0-12 are ResolutionBase + code.
    ResolutionBase = 200,
};
constexpr int32_t kResolutionCount = 13;
constexpr int32_t kEscalateCode = 14;

// The call window's right-press menu, at the mouse (only while the window's menu is enabled).
void ShowGMCallMenu(HTMLBox* window);
// Runs a menu command on the current call.
void RunGMCommand(int32_t command);
void CloseGMCallWindow();

// One entry of a menu gump: a label with an optional '&' before its key letter, a command, a
// submenu or a separator line.
struct MenuGumpItem {
    std::u16string label;
    int32_t command = 0;
    std::vector<MenuGumpItem> submenu;
    bool separator = false;
};

// A pop-up menu of ours: rows of labels, submenus opening at the side, separators, and the
// letter after '&' as the row's key. A choice closes the whole chain of menus and runs the
// command through the callback.
class CMenuGump : public CGump {
public:
    static constexpr int32_t kRowHeight = 18;
    static constexpr int32_t kSeparatorHeight = 6;
    using Callback = void (*)(int32_t command);

    CMenuGump(int32_t x, int32_t y, std::vector<MenuGumpItem> items, Callback callback, CMenuGump* parentMenu);
    ~CMenuGump() override;

    // The row at a point of the menu, or -1.
    int32_t RowAt(int32_t y) const;
    // Chooses a row as a click would: opens its submenu or runs its command.
    void Choose(int32_t row);
    // Closes this menu and every menu it belongs to.
    void CloseChain();
    static CMenuGump* Root();
    CMenuGump* OpenSubmenu() const { return child_; }
    const std::vector<MenuGumpItem>& Items() const { return items_; }
    // The label as drawn (without '&') and its key letter (lower case, 0 for none).
    static std::u16string Shown(const std::u16string& label);
    static char16_t KeyOf(const std::u16string& label);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseMove(int32_t x, int32_t y) override;
    void HandleKey(uint32_t key) override;

private:
    void Paint();
    int32_t RowTop(int32_t row) const;
    std::vector<MenuGumpItem> items_;
    Callback callback_;
    GumpRef<CMenuGump> parentMenu_;
    GumpRef<CMenuGump> child_;
    int32_t hover_ = -1;
};

// The escalation text window.
class CThumbGump;
class CButtonGump;

class CEscalateGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Escalate;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kMaxText = 255;
    static constexpr int32_t kBackgroundArt = 2080;
    static constexpr int32_t kFrameArt = 2516;

    CEscalateGump(int32_t code, HTMLBox* callWindow);
    ~CEscalateGump() override;
    void HandleButtonPress(int32_t parameter) override;
    void HandleKey(uint32_t key) override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void Resize(int32_t width, int32_t height, int32_t mode) override;
    // The scroll thumb moves the view over the text; the caret may then lie outside it.
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    void Redraw();
    // Lays out and redraws (on losing the keyboard focus: without the caret).
    void Relayout();

    int32_t code = 0;
    GumpRef<HTMLBox> callWindow;
    std::u16string text;
    int32_t caret = 0;
    int32_t scrollOffset = 0;
    // The text's wrapped height and the rows of it the window shows (the last redraw's).
    int32_t textHeight = 0;
    int32_t textView = 0;
    GumpRef<CThumbGump> thumb;
    GumpRef<CButtonGump> resizeGrip;

private:
    void Layout();
    int32_t ThumbWidth() const;
    int32_t TextBottom() const;
    bool pressed_ = false;
    // Typing and caret keys bring the caret into view; the thumb leaves the view where it is put.
    bool followCaret_ = true;
};

// The escalation message: 0x12 type 239 with the code as text, a u16 byte count and the
// UTF-16 text little-endian, no terminator.
class PacketBuffer;
void BuildEscalation(PacketBuffer& msg, int32_t code, const std::u16string& text);
