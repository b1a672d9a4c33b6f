// CProfileGump: a character's profile on a paper scroll: a title line, the profile text and a
// second text the server supplies below it. The player's own profile is edited in place; when
// the window closes with a changed text, the new text goes back to the server (message 0xB8,
// whose request and answer are built and read here too).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "gumps/gump.h"

class CThumbGump;
class PacketBuffer;

class CProfileGump : public CGump {
public:
    static constexpr GumpKind kKind = GumpKind::Profile;
    const GumpKindMark<kKind> kindMark_{this};
    static constexpr int32_t kTextChars = 1023;  // each text keeps at most this many characters
    static constexpr int32_t kEditChars = 511;   // typing stops at this length
    static constexpr int32_t kScrollArt = 2080;
    static constexpr int32_t kMinimisedArt = 2516;
    static constexpr int32_t kMinimiseArt = 2093;
    static constexpr int32_t kResizeArt = 2094;
    static constexpr int32_t kThumbArt = 31;
    static constexpr uint16_t kTitleColour = 0x0860;

    CProfileGump(std::u16string_view title, std::u16string_view lower, std::u16string_view body, bool editable,
                 uint32_t serial);
    ~CProfileGump() override;

    void Redraw();
    // The keyboard focus went elsewhere: editing ends.
    void KillFocus();

    bool HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleMouseDrag(int32_t x, int32_t y) override;
    void HandleMouseIdle() override;
    void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t flags) override;
    void HandleKey(uint32_t key) override;

    uint32_t Serial() const { return serial; }
    bool Editable() const { return editable; }
    bool Editing() const { return editing; }
    const std::u16string& Title() const { return title; }
    const std::u16string& Lower() const { return lower; }
    const std::u16string& Body() const { return body; }
    int32_t Caret() const { return caret; }
    int32_t ScrollOffset() const { return scrollOffset; }
    int32_t MaxScrollOffset() const { return maxScrollOffset; }
    // How many times the last Redraw started over to bring the caret into view.
    int32_t LastRedrawPasses() const { return lastPasses; }

private:
    std::u16string& EditText() { return editable ? body : lower; }
    bool RedrawOnce();

    uint32_t serial = 0;
    bool editable = false;
    std::u16string title, lower, body;
    std::u16string lowerReceived, bodyReceived;
    int32_t caret = 0;
    bool editing = false;
    int32_t scrollOffset = 0;
    int32_t maxScrollOffset = 0;
    int32_t lastPasses = 0;
    bool pressed = false;
    int32_t pressX = 0, pressY = 0;
    int32_t clickState = 0;
    uint32_t firstClickTick = 0;
    GumpRef<CThumbGump> thumb;
};

// The open profile window of the character, or null.
CProfileGump* ProfileGumpOf(uint32_t serial);

// The update form of 0xB8: the own profile's new body text.
void BuildProfileUpdate(PacketBuffer& msg, uint32_t serial, std::u16string_view body);

namespace ProfileMsg {

struct Profile {
    uint32_t serial = 0;
    std::u16string title;  // the 8-bit title widened, at most 1023 characters
    std::u16string lower;  // at most 1023 characters each
    std::u16string body;
};
// A text missing its terminator ends at the message's end; only the serial must be there.
[[nodiscard]] bool DecodeProfile(const uint8_t* msg, Profile& out);

}  // namespace ProfileMsg

// The server's answer 0xB8: opens the profile, or keeps an open one of the character on screen.
void HandleCharacterProfile(const uint8_t* msg);
