// The chat system: a conference service on the game server. The server drives it with chat
// events (0xB2) and chat text lines (0xB3); the player answers with command lines (0xB3) and
// opens the service with a chat name (0xB5). On the client it is one chat window (ChatGump, at
// most one exists) and small prompt dialogs (ChatDialog), built from the chat widget family.
// Every visible word comes from the "chat" language section ("chat text n").
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gumps/chat_widget.h"
#include "gumps/gump_buttons.h"

class LanguageSection;
class PacketBuffer;

// ---- messages ----------------------------------------------------------------------------

// 0xB2: event number, language code, two UTF-16 big-endian zero-terminated arguments.
struct ChatEventRecord {
    uint16_t event = 0;
    char language[4] = {};
    std::u16string first, second;
};
// 0xB3 from the server: language code, speaker kind, UTF-16 big-endian zero-terminated text.
struct ChatTextRecord {
    char language[4] = {};
    uint16_t kind = 0;
    std::u16string text;
};
// False (and nothing decoded) for a message whose lengths, terminators or language code do not
// hold up.
[[nodiscard]] bool DecodeChatEvent(const uint8_t* msg, ChatEventRecord& out);
[[nodiscard]] bool DecodeChatText(const uint8_t* msg, ChatTextRecord& out);

void ChatHandleEvent(const uint8_t* msg);
void ChatHandleText(const uint8_t* msg);
// 0xB5 and 0x73 from the server: one byte, read and dropped.
void IgnoreMessage(const uint8_t* msg);
void RegisterChatHandlers();

// The event's effect, after decoding (tests call it directly).
void ChatApplyEvent(const ChatEventRecord& event);
// Adds a chat text line to the message pane (no window: nothing).
void ChatApplyText(const ChatTextRecord& text);

// 0xB5: the chat name as 30 UTF-16 big-endian characters (cut, zero-padded).
void BuildChatOpen(PacketBuffer& msg, const std::u16string& name);
// 0xB3: the user's language code, the command letter and its text, a zero character.
void BuildChatCommand(PacketBuffer& msg, char16_t letter, const std::u16string& text);
void ChatSendOpen(const std::u16string& name);
// Only while there is a game connection.
void ChatSendCommand(char16_t letter, const std::u16string& text);

// ---- texts, colours and command words ----------------------------------------------------

// Chat text n ("" when the section or the entry is missing).
std::u16string ChatText(int32_t n);
// Chat text n with "%1" replaced by `first` and "%" with any other character by `second`.
std::u16string ChatTextWith(int32_t n, const std::u16string& first, const std::u16string& second);
// Tests hand in a section of their own; null goes back to the language manager's.
void UseChatSection(LanguageSection* section);

struct ChatColourPair {
    int32_t text = 0, name = 0;
};
// By speaker kind: 1 and 3 operator, 2 muted, 4 the player, 5 system, else plain.
ChatColourPair ChatColoursOfKind(int32_t kind);

// What a typed line sends: the letter of the first command word it begins with (letter case
// ignored, the word's trailing blank not needed) and the rest of the line; "a" and the whole
// line when none matches.
struct ChatCommandLine {
    char16_t letter = u'a';
    std::u16string text;
};
ChatCommandLine MatchChatCommand(const std::u16string& line);

// Where the chat window reopens: kept by the desktop layout when it saves the window.
struct ChatSavedGeometry {
    bool saved = false;
    int32_t x = 0, y = 0, width = 640, height = 480;
    int32_t listWidth = 200, inputHeight = 120;
    bool minimized = false;
};
ChatSavedGeometry& ChatSavedLayout();

// ---- windows -------------------------------------------------------------------------------

// The minimise and close buttons stand side by side at the top right of the chat, GM chat and
// messenger windows; resting the pointer on one names what it does.
class ChatCaptionButton : public CButtonGump {
public:
    static constexpr const char16_t* kMinimizeTip = u"Minimize";
    static constexpr const char16_t* kCloseTip = u"Close";
    static constexpr const char16_t* kOkTip = u"OK";
    static constexpr const char16_t* kCancelTip = u"Cancel";

    ChatCaptionButton(CGump* parent, ButtonCallback callback, int32_t art, int32_t pressedArt, const char16_t* tip);
    void GetTooltipText(CWideString& result, int32_t x, int32_t y) override;

    const char16_t* tip = nullptr;
};

class ChatGump : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::ChatWindow;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kIconArt = 2642;
    static constexpr int32_t kNewMessageArt = 2643;
    static constexpr int32_t kMinMessageWidth = 34;
    static constexpr int32_t kMinMessageHeight = 90;
    static constexpr int32_t kHeaderHeight = 20;
    static constexpr int32_t kCommandCount = 10;

    ChatGump(int32_t x, int32_t y, int32_t width, int32_t height, const std::u16string& chatName);
    ~ChatGump() override;
    // The current chat window, or null.
    static ChatGump* Instance();

    void AddUserMessage(const std::u16string& text, int32_t kind, int32_t first, int32_t last, const char* language);
    void AddConference(const std::u16string& label, bool hasPassword);
    void RemoveConference(const std::u16string& label);
    // Lays the children out for the size, list width and input height.
    void Layout(int32_t width, int32_t height);
    int32_t MessageWidth() const;
    int32_t MessageHeight() const;
    void ShowNewMessageMark();
    void MinimizeToIcon();
    void RestoreFromIcon();
    // Opens or closes a menu: 0 the conference menu, 1 the command menu.
    void ToggleMenu(int32_t which);
    // The input box's line is the caret's; the window takes the keyboard focus.
    void FocusInput();

    // Mode 0: the window's size; mode 1: the message area's (list width and input height follow).
    void Resize(int32_t width, int32_t height, int32_t mode) override;
    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleKey(uint32_t key) override;
    void HandleButtonPress(int32_t parameter) override;

    void ItemActivated(const std::u16string& value, CGump* child) override;
    void ScrollChanged(int32_t position, int32_t range, int32_t sourceId) override;
    bool TextSubmitted(const std::u16string& text, CGump* child) override;
    void ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) override;
    void ScrollStep(int32_t direction, ChatScrollBar* bar) override;
    void DialogAnswered(CGump* dialog, const std::u16string& first, const std::u16string& second) override;
    void FocusLost() override;

    std::u16string chatName;
    int32_t listWidth = 200;
    int32_t inputHeight = 120;
    bool newMessageMark = false;
    GumpRef<ChatTextBox> conferenceHeader;
    GumpRef<ChatTextBox> commandHeader;
    GumpRef<ChatTextBox> messagePane;
    GumpRef<ChatTextBox> inputBox;
    GumpRef<ChatTextBox> userList;
    GumpRef<ChatScrollBar> messageBar;
    GumpRef<ChatScrollBar> userBar;
    GumpRef<ChatBorder> borders[9] = {};
    GumpRef<CButtonGump> minimizeButton;
    GumpRef<CButtonGump> closeButton;
    GumpRef<CButtonGump> menuButtons[2] = {};
    GumpRef<CButtonGump> resizeHandles[2] = {};
    GumpRef<ChatList> menus[2] = {};
    // {label, command}
    std::vector<std::pair<std::u16string, std::u16string>> conferences;
    std::vector<std::pair<std::u16string, std::u16string>> commands;

private:
    void ChooseConference(const std::u16string& label);
    void ChooseCommand(const std::u16string& label);
    void ChooseUser(const std::u16string& name);
    void CloseMenu(int32_t which);
    bool pressed = false;
    int32_t clickState = 0;
    uint32_t firstClickTick = 0;
    int32_t normalWidth = 0, normalHeight = 0;
};

class ChatDialog : public ChatWidget {
public:
    static constexpr GumpKind kKind = GumpKind::ChatDialog;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kWidth = 200;

    // Owner null: a dialog of its own that sends the chat open request when answered.
    ChatDialog(CGump* owner, int32_t number, const std::u16string& message, const std::u16string& label1,
               const std::u16string* label2);
    ~ChatDialog() override;

    // Marks the dialog answered or not and closes it (the owner hears which).
    void Close(bool answered);

    void Draw(const ScreenRect& clip) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleKey(uint32_t key) override;
    void HandleButtonPress(int32_t parameter) override;
    bool TextSubmitted(const std::u16string& text, CGump* child) override;
    void ItemActivated(const std::u16string&, CGump*) override {}

    int32_t number = -1;
    bool answered = false;
    GumpRef<CGump> dialogOwner;
    GumpRef<ChatTextBox> message;
    GumpRef<ChatTextBox> labels[2] = {};
    GumpRef<ChatTextBox> inputs[2] = {};
    GumpRef<ChatTextBox> focused;
    GumpRef<CButtonGump> cancelButton;
    GumpRef<CButtonGump> okButton;
    GumpRef<ChatBorder> borders[7] = {};
};
