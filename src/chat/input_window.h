// CInputWindow: the chat input line at the bottom left of the game screen. It holds the typed
// line and its speech mode, turns keys into text, walking or commands, and on Enter answers a
// pending server text prompt, runs a party or client command, or sends the line as speech.
// CInputGump shows the line.
#pragma once
#include <cstdint>
#include <string>

#include "gumps/gump.h"

class CInputWindow;

// The gump that shows the input line: one frame, made again at each redraw.
class CInputGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Input;
    const GumpKindMark<kKind> kindMark_{this};
    CInputGump(CInputWindow* window, const char16_t* text, uint16_t hue, uint16_t font, bool unicode);
    ~CInputGump() override;

    void Redraw(const char* text, uint16_t hue, uint16_t font);
    void RedrawUnicode(const char16_t* text, uint16_t hue, uint16_t font);
    // The window the gump belongs to goes first: the gump stays with the gump manager.
    void Detach() { window_ = nullptr; }

    bool IsInGameArea() override { return true; }
    bool IsClosable() override { return false; }
    void OnLButtonDown(int32_t, int32_t) override;
    void OnLButtonUp(int32_t, int32_t) override;
    void OnRButtonDown(int32_t, int32_t) override;
    void OnRButtonUp(int32_t, int32_t) override;

private:
    uint16_t* Frame(int32_t w, int32_t h);
    CInputWindow* window_;
    uint32_t lastRedraw_ = 0;
};

class CInputWindow {
public:
    // Speech modes; the mode is the speech type sent, except party and client commands.
    enum Mode : int32_t { kNormal = 0, kClientCommand = 5, kEmote = 2, kWhisper = 8, kYell = 9, kParty = 11 };
    static constexpr int32_t kMaxLength = 128;
    static constexpr int32_t kMaxPartyLength = 116;
    static constexpr int32_t kMaxWidth = 600;

    CInputWindow();
    virtual ~CInputWindow();
    CInputWindow(const CInputWindow&) = delete;
    CInputWindow& operator=(const CInputWindow&) = delete;

    // A key the window procedure did not route elsewhere; non-zero when the line took it.
    virtual int OnKey(uint32_t virtualKey, int64_t keyData);
    // A character code for the line.
    virtual void OnChar(int code);
    // Rebuilds the displayed line.
    virtual void Redraw();
    void SetMode(int32_t mode);

    // The server's text prompt (0x9A, 0xC2; the one prompt record is the prompt handlers'):
    // the line answers it on Enter (type 1) or Escape (type 0, empty), in the form it came in.
    // While it waits the line shows the question in front of what is typed, so the player
    // knows the next line is an answer and not speech.
    void BeginPrompt(uint32_t serial, uint32_t promptId, bool unicode, const std::u16string& question = {});
    // An 8-bit text is widened byte by byte (zero-extended).
    void SendPromptReply(int32_t type, const char* text);
    void SendPromptReply(int32_t type, const char16_t* text);
    bool IsPromptPending() const;

    // The party window's tell buttons: "t" + member number + blank, in party mode.
    void StartTell(int32_t member);
    // The party window's message button: one blank, in party mode.
    void StartPartyLine();

    const std::u16string& Line() const { return line_; }
    int32_t GetMode() const { return mode_; }
    CInputGump* DisplayGump() const { return gump_; }
    void ForgetGump(CInputGump* gump) {
        if (gump_ == gump) gump_ = nullptr;
    }
    // What the line shows (prefix, text and caret) and in which hue (tests).
    std::u16string DisplayText(bool caret, uint16_t* hue) const;

private:
    bool Add(char16_t c);
    void Enter();
    void HandlePartyLine(const std::u16string& line);
    bool HandleClientCommand(const std::u16string& line);
    void SendLine(const std::u16string& line, int32_t type);
    void FinishPrompt();

    std::u16string line_;
    int32_t mode_ = kNormal;
    int32_t swallow_ = 0;       // "+" and "-" still to drop
    bool swallowNext_ = false;  // the character of Ctrl+Q
    std::u16string lastLine_;
    int32_t lastMode_ = kNormal;
    std::u16string promptQuestion_;
    GumpRef<CInputGump> gump_;
};

// The chat input line while one exists (WinMain creates it; null before and after).
CInputWindow* GetInputWindow();
void SetInputWindow(CInputWindow* window);

// Gives the keyboard focus back to the main window (the chat input line).
void FocusMainWindow(CInputWindow* window);
// `ReadLowerWord`: skips blanks, copies the next word up to a blank lower-casing A-Z, and
// returns the position after the word and one blank.
size_t ReadLowerWord(const std::string& source, size_t from, std::string& word);
