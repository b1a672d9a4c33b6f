/*
 * Typed input enters CInputWindow through OnKey, which handles walking and line recall, and
 * OnChar, which edits line_ and picks mode_. Both do nothing outside the world. Enter hands a copy
 * of the finished line to one of four routes: prompt reply, party line, client command or plain
 * speech. Changes to the line or mode become visible through Redraw, which builds the text with
 * DisplayText and passes it to a CInputGump, created on first use. Window and gump point at each
 * other, and whichever is destroyed first clears the other's pointer.
 */
#include "chat/input_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/session_view.h"
#include "gumps/party.h"
#include "gumps/text_manager.h"
#include "core/app.h"
#include "core/config.h"
#include "core/language_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "gumps/bark_gump.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/speech_senders.h"
#include "gumps/target_replies.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "graphics/graphic_tables.h"
#include "world/targeting.h"

namespace {

// Not owned here: the destructor clears it only when it still points at the window being
// destroyed, so a replacement registered earlier survives.
CInputWindow* gInputWindow = nullptr;

constexpr uint16_t kGhostBody = 987;
constexpr uint16_t kPartyHue = 1153;
constexpr uint16_t kClientCommandHue = 995;

bool InWorld() { return CurrentSession().InWorld(); }

bool PlayerIsGhostBody() {
    const CPlayerMobile* p = CObjectManager::GetPlayer();
    return p && p->graphic == kGhostBody;
}

// Party lines count as Unicode even with Unicode speech off. The glyph test, the width limit and
// the drawing must agree on this answer, or a character could be accepted by one font system and
// drawn by the other.
bool UnicodeLine(int32_t mode) { return Options().unicodeSpeech || mode == CInputWindow::kParty; }

// Keeps the low byte of each unit, so the length is unchanged but a character above 255 turns into
// another one: U+0141 becomes 0x41, 'A'.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += static_cast<char>(c & 0xFF);
    return out;
}

// Drops units of 128 and up instead of converting them, so command words and tell numbers are
// compared in plain ASCII and the result can be shorter than the input.
std::string Ascii(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        if (c < 128) out += static_cast<char>(c);
    return out;
}

std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

void SystemLine(const std::string& text) { TextManager::SystemMessage(0, 3, text.c_str()); }

// "t" or "T" and a member number 1-10 at the start of a line (after blanks); the number, or 0,
// and where the text after the number starts.
int32_t TellNumber(const std::string& line, size_t& after) {
    // For " t10 hi" the blank is skipped, 't' and '1' are read, the '0' makes it 10, and after
    // becomes 4, so the remaining text is " hi" with its blank. No blank is required after the
    // number: "t5x" is a tell to 5. When the result is 0, after is left untouched.
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || (line[i] != 't' && line[i] != 'T')) return 0;
    ++i;
    if (i >= line.size() || line[i] < '1' || line[i] > '9') return 0;
    int32_t n = line[i] - '0';
    ++i;
    // Only a 1 may take a second digit, and only a 0. "t20" stops at n = 2 and is then refused by
    // the digit test below.
    if (n == 1 && i < line.size() && line[i] == '0') {
        n = 10;
        ++i;
    }
    if (i < line.size() && line[i] >= '0' && line[i] <= '9') return 0;  // "t11" and longer are no tell
    after = i;
    return n;
}

// The selected Unicode font is shared state, so it is switched to the bark font for one scope and
// put back on every way out. Copying is disabled because a copy's destructor would restore the
// font a second time.
class ScopedBarkFont {
public:
    ScopedBarkFont() : saved_(UnicodeGetFont()) { UnicodeSetFont(Options().barkFontNumber); }
    ~ScopedBarkFont() { UnicodeSetFont(saved_); }
    ScopedBarkFont(const ScopedBarkFont&) = delete;
    ScopedBarkFont& operator=(const ScopedBarkFont&) = delete;

private:
    int32_t saved_;
};

// Gives 0 while the Unicode fonts are not loaded, so the width limit in Add does not block typing
// then. Otherwise 8-bit lines are measured in font 3, the font OnChar also checks for glyphs.
int32_t LineWidth(const std::u16string& line, bool unicode) {
    if (unicode) {
        if (!UnicodeFontsLoaded()) return 0;
        const ScopedBarkFont font;
        int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfo(line.c_str(), &w, &h, &third);
        return w;
    }
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(3, Narrow(line).c_str(), &w, &h, &top);
    return w;
}

}  // namespace

size_t ReadLowerWord(const std::string& source, size_t from, std::string& word) {
    word.clear();
    size_t i = from;
    while (i < source.size() && source[i] == ' ') ++i;
    while (i < source.size() && source[i] != ' ') {
        char c = source[i++];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        word += c;
    }
    // Just one blank is consumed, so further blanks stay in the argument. For "  Con 2" the word
    // is "con" and the result is 6, the index of '2'. At the end of the source the result is its
    // size, and a blank source leaves the word empty.
    if (i < source.size()) ++i;  // one blank
    return i;
}

// ---- CInputGump ----------------------------------------------------------------------------

CInputGump::CInputGump(CInputWindow* window, const char16_t* text, uint16_t hue, uint16_t font, bool unicode)
    : window_(window) {
    nameTag = "input gump";
    x = 0;
    y = GraphicManager::GetScreenHeight();
    // Set before the first Redraw, which computes the frame rate from the time passed since this
    // value.
    lastRedraw_ = qxp::TickCount();
    if (unicode)
        RedrawUnicode(text, hue, font);
    else
        Redraw(Narrow(text ? std::u16string(text) : std::u16string()).c_str(), hue, font);
    if (CGumpManager::IsStarted()) CGumpManager::AddGump(this, nullptr, 1);
}

CInputGump::~CInputGump() {
    // window_ is null after Detach, so a gump that outlives its window does not call into a
    // destroyed object.
    if (window_) window_->ForgetGump(this);
}

uint16_t* CInputGump::Frame(int32_t w, int32_t h) {
    if (frames == nullptr) AllocFrameTable(1);
    if (frames == nullptr) return nullptr;
    // A reference into the frame table: freeing and allocating below update frames[0] itself, and
    // a failed allocation leaves null there, which is checked before the pixels are touched.
    uint16_t*& block = frames[0];
    // One buffer for every redraw: grown when a line needs more, never shrunk.
    if (block == nullptr || int64_t(PixelBlockWidth(block)) * PixelBlockHeight(block) < int64_t(w) * h ||
        PixelBlockWidth(block) != w) {
        // Rows are packed with a stride of w, so a different width in either direction needs a new
        // block. The old one is kept only when the width matches and the height fits.
        if (block) FreePixelBlock(block, "frame pBMP");
        block = AllocPixelBlock(w, h, "frame pBMP");
        QXReport::print("CInputGump::Redraw: %d bytes of pixelFrameMemory at address %p\n",
                        static_cast<int>(w * h * 2 + 4), static_cast<void*>(block));
    }
    if (!block) return nullptr;
    block[1] = static_cast<uint16_t>(h);
    width = w;
    height = h;
    stride = w;
    uint16_t* px = PixelBlockPixels(block);
    // A reused block still holds the previous line's pixels, so it is cleared before the new text
    // is drawn.
    std::memset(px, 0, size_t(w) * size_t(h) * sizeof(uint16_t));
    return px;
}

void CInputGump::Redraw(const char* text, uint16_t hue, uint16_t font) {
    std::string shown = text ? text : "";
    const uint32_t now = qxp::TickCount();
    if (Config().frameCounter) {
        // The rate is that of redraws of this gump: 40 ms since the last one shows " 25 fps ".
        // Zero elapsed time shows 0 and avoids dividing by zero.
        const uint32_t elapsed = qxp::TickElapsed(now, lastRedraw_);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%3d fps ", elapsed == 0 ? 0 : static_cast<int>(1000 / elapsed));
        shown = buffer + shown;
    }
    lastRedraw_ = now;
    int32_t w = 0, h = 0, top = 0;
    FontManager::GetStringExtent(font, shown.c_str(), &w, &h, &top);
    // An empty line may measure zero, so a minimum size keeps the frame valid.
    w = std::max(w, 2);
    h = std::max(h, 1);
    x = 0;
    y = GraphicManager::GetScreenHeight() - h;
    if (uint16_t* px = Frame(w, h))
        FontManager::DrawString(0, top, font, hue, shown.c_str(), px, w, ScreenRect{0, 0, w, h});
}

void CInputGump::RedrawUnicode(const char16_t* text, uint16_t hue, uint16_t) {
    // An empty or null text is replaced by a blank so that there is something to measure and draw.
    const char16_t* shown = text && text[0] ? text : u" ";
    int32_t w = 0, h = 0, third = 0;
    if (UnicodeFontsLoaded()) {
        const ScopedBarkFont font;
        UnicodeCalcInfo(shown, &w, &h, &third);
    }
    // One extra pixel on each side: the text is drawn starting at 1, which leaves room for the
    // outline added at the end. Without fonts the frame is just 2 by 2 and stays cleared.
    w += 2;
    h += 2;
    x = 0;
    // On the game screen's bottom edge, with no lift for a task bar when the game screen is as
    // tall as the desktop: the window is laid out in the desktop's work area, which leaves the
    // panels out already, so a lift would only float the line above the game's own bottom.
    y = GraphicManager::GetScreenHeight() - h;
    uint16_t* px = Frame(w, h);
    if (!px || !UnicodeFontsLoaded()) return;
    const ScopedBarkFont font;
    UnicodeDrawText(px, w, shown, 1, third + 1, BarkHueColour(hue), ScreenRect{0, 0, w, h});
    DrawPixelOutline(px, w, h, 1);
}

void CInputGump::OnLButtonDown(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CInputGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CInputGump::OnRButtonDown(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CInputGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

// ---- CInputWindow --------------------------------------------------------------------------

CInputWindow::CInputWindow() { QXReport::message("CInputWindow::CInputWindow(): begin.\n"); }

CInputWindow::~CInputWindow() {
    // The gump can live on after the window, so it must lose its back pointer first; otherwise its
    // destructor would call ForgetGump on a dead window.
    if (gump_) gump_->Detach();
    gump_ = nullptr;
    if (gInputWindow == this) gInputWindow = nullptr;
}

int CInputWindow::OnKey(uint32_t virtualKey, int64_t keyData) {
    const bool alt = (qxp::KeyState(qxp::VK_MENU) & qxp::kKeyDownBit) != 0 || (keyData & qxp::kKeyAltBit) != 0;
    // Returned as not taken, even in the world, so the system's window keys keep working while a
    // line is being typed.
    if (alt && (virtualKey == qxp::VK_F4 || virtualKey == qxp::VK_TAB)) return 0;
    // Outside the world the line takes no keys: the login screens' own handling goes on.
    if (!InWorld()) return 0;
    // With a modal gump open or text in the line, the key is reported as taken but does nothing.
    // Walking and recall therefore work only from an empty line.
    if (CGumpManager::GetModalGump() != nullptr || !line_.empty()) return 1;
    // Directions run clockwise from 0 for Up: Page Up 1, Right 2, Page Down 3, and so on to Home
    // 7.
    static constexpr struct {
        uint32_t key;
        int32_t direction;
    } kWalkKeys[] = {{qxp::VK_PRIOR, 1}, {qxp::VK_NEXT, 3}, {qxp::VK_END, 5},   {qxp::VK_HOME, 7},
                     {qxp::VK_LEFT, 6},  {qxp::VK_UP, 0},   {qxp::VK_RIGHT, 2}, {qxp::VK_DOWN, 4}};
    for (const auto& k : kWalkKeys) {
        if (k.key != virtualKey) continue;
        // Bit 30 of the key data is set when the key was already down, which marks an automatic
        // repeat.
        const uint32_t repeat = (keyData & (int64_t{1} << 30)) != 0 ? 1 : 0;
        Movement::StepFromKey(k.direction, repeat, (qxp::KeyState(qxp::VK_CONTROL) & qxp::kKeyDownBit) != 0);
        return 1;
    }
    if (virtualKey == 'Q' && (qxp::KeyState(qxp::VK_CONTROL) & qxp::kKeyDownBit) != 0) {
        line_ = lastLine_;
        mode_ = lastMode_;
        // Ctrl+Q also produces a character message, which would otherwise reach OnChar as input to
        // the recalled line.
        swallowNext_ = true;
        Redraw();
        return 1;
    }
    return 0;
}

bool CInputWindow::Add(char16_t c) {
    const int32_t limit = mode_ == kParty ? kMaxPartyLength : kMaxLength;
    if (static_cast<int32_t>(line_.size()) >= limit - (mode_ == kParty ? 1 : 0)) return false;
    // The width is tested before the character is added, so a line may pass 600 pixels by one
    // character. The prefix shown in front is not counted.
    if (LineWidth(line_, UnicodeLine(mode_)) >= kMaxWidth) return false;
    line_ += c;
    return true;
}

void CInputWindow::OnChar(int code) {
    if (!InWorld()) return;
    if (swallowNext_) {
        swallowNext_ = false;
        return;
    }
    const char16_t c = static_cast<char16_t>(code);
    switch (c) {
    case 8:  // Backspace
        // Deleting the last character also ends yell, whisper, emote or client command mode. Party
        // mode survives that and needs one more Backspace on the empty line.
        if (!line_.empty()) {
            line_.pop_back();
            if (line_.empty() && mode_ != kParty) mode_ = kNormal;
        } else if (mode_ == kParty) {
            mode_ = kNormal;
        }
        Redraw();
        return;
    case 13:
    case 10: Enter(); return;
    case u' ':
        // The mark becomes a mode only when a blank follows it as the second character: "! "
        // starts a yell and is removed, while "!x" stays ordinary text. The current mode is not
        // checked, so this also leaves party mode.
        if (line_.size() == 1) {
            switch (line_[0]) {
            case u'!':
                mode_ = kYell;
                line_.clear();
                Redraw();
                return;
            case u'\'':
                mode_ = kNormal;
                line_.clear();
                Redraw();
                return;
            case u':':
                mode_ = kEmote;
                line_.clear();
                Redraw();
                return;
            case u';':
                mode_ = kWhisper;
                line_.clear();
                Redraw();
                return;
            default: break;
            }
        }
        if (Add(c)) Redraw();
        return;
    case u'/':
        // Only the first character counts, and the slash is not stored. Later slashes are plain
        // text.
        if (line_.empty()) {
            mode_ = kParty;
            Redraw();
            return;
        }
        break;
    case u'.':
    case u'=':
        if (line_.empty() && PlayerIsGhostBody()) {
            mode_ = kClientCommand;
            return;
        }
        break;
    case u'+':
    case u'-':
        if (swallow_ > 0) {
            --swallow_;
            return;
        }
        break;
    default: break;
    }
    // The limit of 256 matters because Narrow keeps only the low byte: a higher character would
    // pass as a different letter.
    const bool glyph = UnicodeLine(mode_) ? UnicodeHasGlyph(c) : (c < 256 && FontManager::HasGlyph(3, c));
    if (!glyph) return;
    if (Add(c)) Redraw();
}

void CInputWindow::Enter() {
    // Enter on an empty line sends nothing and leaves a waiting prompt pending; it only resets the
    // mode.
    if (!line_.empty()) {
        lastLine_ = line_;
        lastMode_ = mode_;
        // A copy, because answering a prompt clears line_ while the text is still in use here.
        const std::u16string line = line_;
        // A pending prompt takes the line ahead of any mode. FinishPrompt has already cleared and
        // redrawn by the time this returns.
        if (IsPromptPending()) {
            SendPromptReply(1, line.c_str());
            return;
        }
        if (mode_ == kParty) {
            HandlePartyLine(line);
        } else if (mode_ == kClientCommand) {
            // The body is checked again since it may have changed while typing; the line is then
            // dropped. An unknown command goes out as speech with the mark restored: "foo" is sent
            // as "=foo".
            if (PlayerIsGhostBody() && !HandleClientCommand(line)) SendLine(u"=" + line, kNormal);
        } else {
            SendLine(line, mode_);
        }
    }
    line_.clear();
    mode_ = kNormal;
    Redraw();
}

void CInputWindow::SendLine(const std::u16string& line, int32_t type) {
    if (Options().unicodeSpeech) {
        SendUnicodeSpeech(line.c_str(), static_cast<int32_t>(line.size()), type);
    } else {
        const std::string narrow = Narrow(line);
        SendSpeech(narrow.c_str(), static_cast<int32_t>(narrow.size()), type);
    }
}

void CInputWindow::HandlePartyLine(const std::u16string& wideLine) {
    const std::string line = Ascii(wideLine);
    Party& party = Party::Get();
    const bool inParty = Party::InParty();
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    const uint32_t self = player ? player->serial : 0;

    size_t after = 0;
    if (const int32_t member = TellNumber(line, after)) {
        const std::string message = line.substr(after);
        // Members 1 to 10 map to slots 0 to 9. A tell to an empty slot, serial 0, is normally
        // dropped without a message; a tell to oneself, or outside a party, becomes a local note.
        const uint32_t serial = party.members[member - 1].serial;
        if (inParty && serial != self) {
            if (serial != 0) SendPartyPrivateMessage(Widen(message).c_str(), serial);
        } else {
            SystemLine("Note to self: " + message);
        }
        return;
    }

    std::string word;
    // Leading blanks are skipped and only the first word is compared, so "add someone" acts as
    // "add", and a message that begins with "list" is not sent.
    ReadLowerWord(line, 0, word);
    if (word == "rem") {
        if (inParty)
            SendPartyRemoveMember(0);
        else
            SystemLine("You are not in a party.");
    } else if (word == "add") {
        // Ignored while a target cursor is already active.
        if (!Targeting::Active()) SendPartyAddMember(0);
    } else if (word == "quit") {
        // Leaving is sent as the removal of one's own serial.
        SendPartyRemoveMember(self);
    } else if (word == "accept") {
        if (party.invitePending)
            SendPartyAccept();
        else
            SystemLine(inParty ? "You have already joined the party." : "No one has invited you to be in a party.");
        // Cleared whether or not an invitation was there, so a second "accept" reports instead of
        // answering twice.
        party.invitePending = 0;
    } else if (word == "decline") {
        if (party.invitePending)
            SendPartyDecline();
        else
            SystemLine(inParty ? "Too late to decline, you are already in the party. Try /quit."
                               : "No one has invited you to be in a party.");
        party.invitePending = 0;
    } else if (word == "list" || word.empty()) {
        // Nothing to do.
    } else if (inParty) {
        // The wide line is sent with its case and leading blanks. With Unicode speech off each
        // character is first cut to its low byte.
        SendPartyMessage(Options().unicodeSpeech ? wideLine.c_str() : Widen(Narrow(wideLine)).c_str());
    } else {
        SystemLine("Note to self: " + Narrow(wideLine));
    }
}

bool CInputWindow::HandleClientCommand(const std::u16string& wideLine) {
    const std::string line = Narrow(wideLine);
    std::string word;
    const size_t rest = ReadLowerWord(line, 0, word);
    const std::string argument = rest < line.size() ? line.substr(rest) : std::string();
    if (word == "next") {
        PacketBuffer msg;
        BuildTextCommand(msg, 218, argument);
        SendPacket(msg);
    } else if (word == "con") {
        CAppCore::ConnectShard(argument.c_str());
    } else if (word == "dis") {
        CAppCore::DisconnectShard();
    } else if (word == "sw") {
        CAppCore::SelectShard(-1);
    } else {
        // Tells Enter that nothing was run, so it sends the line as speech. A known word returns
        // true even when its argument is empty.
        return false;
    }
    return true;
}

// Does not redraw, so the new prefix appears only at the next Redraw.
void CInputWindow::SetMode(int32_t mode) { mode_ = mode; }

void CInputWindow::StartTell(int32_t member) {
    // Replaces whatever was typed. The number must be 1 to 10 for TellNumber to recognise it; "t3
    // " then shows as a tell to the third member.
    line_ = u"t" + Widen(std::to_string(member)) + u" ";
    mode_ = kParty;
    // No character message follows a button click, so a pending swallow would eat the first
    // character typed.
    swallowNext_ = false;
    Redraw();
}

void CInputWindow::StartPartyLine() {
    // The blank makes the line non-empty, so a mark such as "!" typed next is no longer alone and
    // cannot change the mode. The command parser skips the blank.
    line_ = u" ";
    mode_ = kParty;
    swallowNext_ = false;
    Redraw();
}

void CInputWindow::BeginPrompt(uint32_t serial, uint32_t promptId, bool unicode, const std::u16string& question) {
    // The prompt must be pending before Redraw, because DisplayText shows the question only then.
    // Text already typed stays and becomes the start of the answer.
    BeginTextPrompt(serial, promptId, unicode);
    promptQuestion_ = question;
    Redraw();
}

bool CInputWindow::IsPromptPending() const { return TextPrompt().pending; }

void CInputWindow::SendPromptReply(int32_t type, const char16_t* text) {
    // A second reply to the same prompt does nothing. FinishPrompt comes after sending because it
    // clears line_, which the text may point into.
    if (!TextPrompt().pending) return;
    SendTextPromptReply(type, text);
    FinishPrompt();
}

void CInputWindow::SendPromptReply(int32_t type, const char* text) {
    const std::string line = text ? text : "";
    // Zero-extended: characters above 127 stay what they are instead of turning into high
    // surrogates.
    SendPromptReply(type, Widen(line).c_str());
}

void CInputWindow::FinishPrompt() {
    promptQuestion_.clear();
    line_.clear();
    mode_ = kNormal;
    Redraw();
}

std::u16string CInputWindow::DisplayText(bool caret, uint16_t* hue) const {
    const CAppCore::State& s = CAppCore::state();
    std::u16string prefix;
    std::u16string body = line_;
    uint16_t h = s.speechHue;
    switch (mode_) {
    case kEmote:
        prefix = u"Emote: ";
        h = s.emoteHue;
        break;
    case kWhisper: prefix = u"Whisper: "; break;
    case kYell: prefix = u"Yell: "; break;
    case kClientCommand:
        prefix = u"C: ";
        h = kClientCommandHue;
        break;
    case kParty: {
        h = kPartyHue;
        prefix = u"Party: ";
        size_t after = 0;
        const std::string ascii = Ascii(line_);
        // In "t3 hello" the text starts at index 3 once the blank is skipped, so the line reads
        // "Tell [name]: hello" with that member's name. line_ itself is not changed.
        if (const int32_t member = TellNumber(ascii, after)) {
            while (after < ascii.size() && ascii[after] == ' ') ++after;
            prefix = u"Tell [" + Widen(Party::Get().members[member - 1].name) + u"]: ";
            body = after < line_.size() ? line_.substr(after) : std::u16string();
        }
        break;
    }
    default: break;
    }
    // Both tests are needed: a question may be left over after its prompt ended elsewhere, and a
    // prompt may come without a question.
    if (IsPromptPending() && !promptQuestion_.empty()) {
        // The answer goes out whatever the mode: the question stands where the mode's word would.
        prefix = promptQuestion_ + u" ";
        // Undoes the cut a tell may have made above, since the whole line is the answer.
        body = line_;
        h = s.speechHue;
        // Redraw will narrow this text to bytes, so characters that do not fit become '?' here
        // instead of unrelated letters.
        if (!UnicodeLine(mode_))
            for (char16_t& c : prefix)
                if (c > 0xFF) c = u'?';
    }
    if (hue) *hue = h;
    std::u16string out = prefix + body;
    if (caret) out += u'_';
    return out;
}

void CInputWindow::Redraw() {
    if (!InWorld() || !CGumpManager::IsStarted()) {
        // The gump is only hidden, and the next Redraw in the world shows it again.
        if (gump_) gump_->visible = false;
        return;
    }
    uint16_t hue = 0;
    // The caret is left out while another gump has the focus, since typing goes there.
    const std::u16string shown = DisplayText(CGumpManager::GetFocusGump() == nullptr, &hue);
    const bool unicode = UnicodeLine(mode_);
    const uint16_t font = mode_ == kEmote ? CAppCore::state().emoteFont : CAppCore::state().speechFont;
    if (!gump_) {
        // The constructor has already drawn the text, so no second redraw is needed. This also
        // makes a new gump after the old one was destroyed and ForgetGump cleared the pointer.
        gump_ = new CInputGump(this, shown.c_str(), hue, font, unicode);
        return;
    }
    gump_->visible = true;
    if (unicode)
        gump_->RedrawUnicode(shown.c_str(), hue, font);
    else
        gump_->Redraw(Narrow(shown).c_str(), hue, font);
}

CInputWindow* GetInputWindow() { return gInputWindow; }
void SetInputWindow(CInputWindow* window) { gInputWindow = window; }

// The window system's keyboard focus goes to the main window; the gump layer's own focus (a
// login field, say) stays as it is.
void FocusMainWindow(CInputWindow*) {}
