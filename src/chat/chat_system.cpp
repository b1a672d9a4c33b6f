/*
 * Turns the server's chat packets into changes to the one open chat window, and what the user
 * types or picks there into commands sent back. Packets run from the registered handlers through
 * the decoders to ChatApplyEvent and ChatApplyText; typed lines run through TextSubmitted and
 * MatchChatCommand to ChatSendCommand. The window is shared through g_chatGump, so code that may
 * run without one asks ChatGump::Instance() first. Labels, messages and command words come from
 * numbered entries of one language section. Layout derives the children's places from the window's
 * size, listWidth and inputHeight, so a change to any of these shows after another Layout call.
 */
#include "chat/chat_system.h"

#include <algorithm>
#include <cstring>

#include "core/app.h"
#include "core/byte_reader.h"
#include "core/language_manager.h"
#include "core/language_section.h"
#include "core/memory_manager.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/config.h"
#include "core/session_view.h"
#include "core/translation_server.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/gump_art.h"
#include "gumps/mouse_manager.h"
#include "graphics/text_record.h"
#include "gumps/resize_gump.h"
#include "net/dropped_message.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "net/packet_manager.h"
#include "platform/clock.h"

namespace {

// At most one window is tracked: the constructor deletes a live predecessor before storing itself,
// and the destructor clears this if it still points at the window being destroyed.
GumpRef<ChatGump> g_chatGump;
// Set by UseChatSection; while it is not null, ChatText reads it instead of loading a section
// through LanguageManager.
LanguageSection* g_testSection = nullptr;
// Read when event 1005 opens a window, and reachable for writing through ChatSavedLayout.
ChatSavedGeometry g_saved;

// A chat argument or line longer than this is not a chat line (the message holds at most
// 64 KB anyway); it is dropped rather than drawn.
constexpr size_t kMaxChatUnits = 4096;

bool HasGameConnection() { return Net().mainConnection != nullptr; }

// Three ASCII letters and a zero, or four zeros (no language).
bool ReadLanguageCode(ByteReader& r, char (&out)[4]) {
    // The loop below writes the first three characters at most, so out[3] stays zero and the code
    // is terminated.
    std::memset(out, 0, sizeof out);
    std::span<const uint8_t> b;
    if (!r.tryReadBytes(4, b) || b[3] != 0) return false;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0) return true;
    // A two-letter code padded with zeros ('e', 'n', 0, 0) fails at its third byte, and the
    // callers then give up the whole message.
    for (size_t i = 0; i < 3; ++i) {
        const uint8_t c = b[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
        out[i] = char(c);
    }
    return true;
}

// UTF-16 big-endian up to its zero; false without a zero inside the message.
bool ReadTerminated(ByteReader& r, std::u16string& out) {
    out.clear();
    for (;;) {
        uint16_t unit = 0;
        if (!r.tryReadU16BE(unit)) return false;
        if (unit == 0) return true;
        // Tested after the zero and before the push, so 4096 units followed by a zero pass, while
        // a 4097th non-zero unit fails the message.
        if (out.size() >= kMaxChatUnits) return false;
        out.push_back(char16_t(unit));
    }
}

// Compares n units of a, from position at, with the first n of word. Just A to Z are folded, so
// accented letters must match exactly. The caller must keep n within word's length, as a's length
// alone is checked here.
bool EqualsIgnoringCase(const std::u16string& a, size_t at, const std::u16string& word, size_t n) {
    if (at + n > a.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[at + i], y = word[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

// A command ending in a dollar is complete and goes to the input box as it stands; one without it
// makes ChooseCommand open a dialog for the missing part.
bool EndsWithDollar(const std::u16string& s) { return !s.empty() && s.back() == u'$'; }

void SetHeader(ChatTextBox* header, const std::u16string& text) {
    if (CGump::IsAlive(header)) header->AddLine(text, Options().chatColorMenuOption);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages

bool DecodeChatEvent(const uint8_t* msg, ChatEventRecord& out) {
    // Clears what a reused record held. When decoding fails the fields read so far stay filled, so
    // the record is usable only after a true result.
    out = ChatEventRecord{};
    ByteReader r = PacketPayload(msg);
    if (!r.tryReadU16BE(out.event)) return false;
    if (!ReadLanguageCode(r, out.language)) return false;
    if (!ReadTerminated(r, out.first) || !ReadTerminated(r, out.second)) return false;
    return r.ok();
}

bool DecodeChatText(const uint8_t* msg, ChatTextRecord& out) {
    out = ChatTextRecord{};
    ByteReader r = PacketPayload(msg);
    // Here the language comes before the number; in DecodeChatEvent it comes after it.
    if (!ReadLanguageCode(r, out.language)) return false;
    if (!r.tryReadU16BE(out.kind)) return false;
    if (!ReadTerminated(r, out.text)) return false;
    return r.ok();
}

void ChatHandleEvent(const uint8_t* msg) {
    ChatEventRecord e;
    // The message is decoded in full before anything is applied, so a truncated one leaves the
    // window as it was.
    if (!DecodeChatEvent(msg, e)) return ReportDroppedMessage("ChatHandleEvent", msg);
    ChatApplyEvent(e);
}

void ChatHandleText(const uint8_t* msg) {
    // Without a window the line has nowhere to go: it is not even read.
    if (ChatGump::Instance() == nullptr) return;
    ChatTextRecord t;
    if (!DecodeChatText(msg, t)) return ReportDroppedMessage("ChatHandleText", msg);
    ChatApplyText(t);
}

// Reads one byte just to tell an empty payload, which is reported, from one with content, whose
// value is discarded.
void IgnoreMessage(const uint8_t* msg) {
    ByteReader r = PacketPayload(msg);
    uint8_t ignored = 0;
    if (!r.tryReadU8(ignored)) ReportDroppedMessage("IgnoreMessage", msg);
}

// 0xB2 brings numbered events and 0xB3 lines of talk. The client's own messages reuse two of these
// numbers: BuildChatCommand sends 0xB3 and BuildChatOpen sends 0xB5.
void RegisterChatHandlers() {
    PacketManager::RegisterHandler(0xB2, &ChatHandleEvent, "ChatHandleEvent");
    PacketManager::RegisterHandler(0xB3, &ChatHandleText, "ChatHandleText");
    PacketManager::RegisterHandler(0xB5, &IgnoreMessage, "IgnoreMessage");
    PacketManager::RegisterHandler(0x73, &IgnoreMessage, "IgnoreMessage");
}

namespace {
// The chat window may have closed or opened again while the translation was under way: the reply
// goes to the message pane of whichever window is open now.
void ChatLineTranslated(void*, int32_t, const char16_t* name, const char16_t* text) {
    ChatGump* chat = ChatGump::Instance();
    // A null text adds nothing, while a null name still gives a line, with an empty name.
    if (chat == nullptr || !CGump::IsAlive(chat->messagePane) || text == nullptr) return;
    ChatTextBox::AddNamedLine(chat->messagePane, name ? std::u16string(name) : std::u16string(), text);
}

// A name in the user list in a colour too close to the list's ground (the dark magenta of the
// operators' names on the black list) is moved towards white on a dark ground, or towards black
// on a light one, until it stands 4.5:1 apart from the ground; a readable colour is kept as set.
int32_t ReadableOnGround(int32_t colour, int32_t ground) {
    const double groundLight = textrec::Luminance555(uint16_t(ground & 0x7FFF));
    // The ground alone decides the direction, once, before the loop: below 0.18 the channels rise
    // towards 31, otherwise they fall towards 0.
    const bool lighten = groundLight < 0.18;
    // Five bits a channel: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4. mix keeps each
    // within 0 to 31, so packing them again cannot spill into a neighbour.
    const int32_t r = (colour >> 10) & 31, g = (colour >> 5) & 31, b = colour & 31;
    constexpr int32_t kSteps = 16;
    // Step 0 tests the colour itself and step 16 reaches pure white or black. Lightening a channel
    // of 16, step 8 gives 16 + 15 * 8 / 16 = 23. The first step that passes wins, which keeps the
    // change small.
    for (int32_t step = 0; step <= kSteps; ++step) {
        auto mix = [&](int32_t c) { return lighten ? c + (31 - c) * step / kSteps : c - c * step / kSteps; };
        const int32_t mixed = (mix(r) << 10) | (mix(g) << 5) | mix(b);
        if (textrec::ContrastRatio(textrec::Luminance555(uint16_t(mixed)), groundLight) >= 4.5) return mixed;
    }
    // Reached when even step 16 stays under 4.5: the end of the chosen direction is then the
    // answer.
    return lighten ? 0x7FFF : 0;
}
}  // namespace

void ChatApplyText(const ChatTextRecord& t) {
    ChatGump* chat = ChatGump::Instance();
    if (chat == nullptr || !CGump::IsAlive(chat->messagePane)) return;
    const ChatColourPair pair = ChatColoursOfKind(t.kind);
    // The pair -1, -1 says that no part of the text is a name, the same value ChatApplyEvent uses
    // when it finds none.
    chat->messagePane->AddLine(t.text, pair.text, pair.name, -1, -1, t.language);
}

void ChatApplyEvent(const ChatEventRecord& e) {
    ChatGump* chat = ChatGump::Instance();
    const int32_t n = e.event;
    // Events 1003 (ask for a chat name) and 1005 (open the window) work without a window. The
    // cases after this use chat without testing it, so a new event that must work with no window
    // has to be let through here as well.
    if (chat == nullptr && n != 1003 && n != 1005) return;
    const OptionValues& o = Options();
    // Plain system lines: the text is entry n + 20 with both arguments filled in. Event 3, for
    // instance, shows entry 23 and also takes its first argument off the user list.
    if ((n >= 1 && n <= 36) || n == 40 || n == 41) {
        chat->messagePane->AddLine(ChatTextWith(n + 20, e.first, e.second), o.chatColorSystemMessage,
                                   o.chatColorSystemMessage);
        if (n == 3) chat->userList->RemoveLine(e.first);
        return;
    }
    switch (n) {
    case 37:
    case 38: {
        // The first argument is a status digit followed by the sender's name: "2Rook" gives kind 2
        // and the name Rook. A missing or non-digit status counts as kind 0.
        const char16_t status = e.first.empty() ? u'0' : e.first[0];
        const std::u16string name = e.first.empty() ? std::u16string() : e.first.substr(1);
        int32_t kind = status >= u'0' && status <= u'9' ? status - u'0' : 0;
        // The user's own lines take the self colours, whatever status came with them.
        if (name == chat->chatName) kind = 4;
        const std::u16string line = ChatTextWith(n + 20, name, e.second);
        int32_t first = -1, last = -1;
        if (!name.empty()) {
            // Finds where the name landed in the finished line so that it can have its own colour.
            // The range is inclusive: a four-letter name at position 1 gives 1 to 4. If the
            // entry's text leaves the name out, both ends stay -1.
            const size_t at = line.find(name);
            if (at != std::u16string::npos) {
                first = int32_t(at);
                last = int32_t(at + name.size() - 1);
            }
        }
        // A line in another language goes to the translation server when automatic translation
        // is on; only its translation is shown, when it comes.
        if (Options().translationServerAutomatic && LanguageTranslationServer::setTargetLanguageCode(e.language) &&
            LanguageTranslationServer::requestTranslation(name.c_str(), e.second.c_str(), &ChatLineTranslated, nullptr,
                                                          0) != -1)
            return;
        // Also reached when the language is not accepted or the request returns -1, so the
        // original line is shown rather than lost.
        chat->AddUserMessage(line, kind, first, last, e.language);
        return;
    }
    case 39:
        // The mark belongs to the icon, so a window at full size ignores this event, as does an
        // icon already marked.
        if (chat->minimized && !chat->newMessageMark) chat->ShowNewMessageMark();
        return;
    // A second argument starting with '1' means the conference has a password; anything else, an
    // empty one included, means it has none.
    case 1000: chat->AddConference(e.first, !e.second.empty() && e.second[0] == u'1'); return;
    case 1001: chat->RemoveConference(e.first); return;
    case 1003: {
        const std::u16string message = ChatText(16), label = ChatText(17);
        // With no owner to report to, ChatDialog::Close sends the answer through ChatSendOpen. The
        // dialog registers itself and deletes itself on closing, so the pointer is not kept.
        new ChatDialog(nullptr, -1, message, label, nullptr);
        return;
    }
    // The destructor clears g_chatGump and, while in the world and connected, sends the 'X'
    // command.
    case 1004: delete chat; return;
    case 1005: {
        if (chat != nullptr) {
            // A window already open takes the new name instead of being replaced; later lines from
            // that name then count as the user's own.
            chat->chatName = e.first;
            chat->BringToFront(false);
            return;
        }
        const ChatSavedGeometry& g = g_saved;
        ChatGump* opened =
            g.saved ? new ChatGump(g.x, g.y, g.width, g.height, e.first) : new ChatGump(0, 0, 640, 480, e.first);
        if (g.saved) {
            // The constructor has already laid the window out with its initial list and input
            // sizes. The saved ones need a second Layout, which also clamps values that do not
            // fit.
            opened->listWidth = g.listWidth;
            opened->inputHeight = g.inputHeight;
            opened->Layout(opened->width, opened->height);
            // Comes after Layout because MinimizeToIcon records the current size as the one to
            // restore.
            if (g.minimized) opened->MinimizeToIcon();
        }
        // The user just chose a chat name to talk here: the next line typed goes to the
        // conference, not out aloud in the world.
        if (!opened->minimized) opened->FocusInput();
        return;
    }
    case 1006: {
        if (e.first.empty()) return;
        // The first character is the status and the rest the name. The choice agrees with
        // ChatColoursOfKind: 1 and 3 are operators, 2 is muted, others are ordinary.
        const char16_t status = e.first[0];
        const int32_t colour = status == u'1' || status == u'3' ? o.chatColorOpsName
                               : status == u'2'                 ? o.chatColorMutedName
                                                                : o.chatColorName;
        chat->userList->UpdateLine(e.first.substr(1), ReadableOnGround(colour, o.chatColorUserListBackground));
        return;
    }
    case 1007: chat->userList->RemoveLine(e.first); return;
    case 1008:
        // Back to no conference: the list empties and the header returns to entry 1, the text the
        // constructor gives it.
        chat->userList->Clear();
        SetHeader(chat->conferenceHeader, ChatText(1));
        return;
    case 1009:
        // Just the header and a system line change here; names reach the user list through event
        // 1006.
        SetHeader(chat->conferenceHeader, e.first);
        chat->messagePane->AddLine(ChatTextWith(95, e.first, e.second), o.chatColorSystemMessage,
                                   o.chatColorSystemMessage);
        return;
    // Numbers without a case, such as 42 or 1002, show a fixed word that does not depend on the
    // language section.
    default: chat->messagePane->AddLine(u"Error", o.chatColorText, o.chatColorName); return;
    }
}

// The name field has a fixed length of 30 units: a longer name is cut, a shorter one padded with
// two zero bytes for each missing unit. A 10-unit name is followed by 40 bytes of padding, then
// the closing zero word.
void BuildChatOpen(PacketBuffer& msg, const std::u16string& name) {
    PacketBegin(msg, 0xB5);
    PacketWriteByte(msg, 0);
    const size_t n = std::min<size_t>(name.size(), 30);
    PacketWriteUnicodeBE(msg, name.data(), n);
    PacketWriteZeros(msg, (30 - n) * 2);
    PacketWriteWord(msg, 0);
}

void BuildChatCommand(PacketBuffer& msg, char16_t letter, const std::u16string& text) {
    PacketBegin(msg, 0xB3);
    char code[4] = {};
    // At most three characters go into a zeroed array of four, so code[3] is zero and a shorter
    // language code is padded with zeros.
    std::strncpy(code, LanguageTranslationServer::getUserLanguageCode(), 3);
    PacketWriteBytes(msg, code, 4);
    // The letter is simply the first unit of the text, with no separator: 'c' with "Den" goes out
    // as "cDen" and a zero word.
    PacketWriteUnicodeBE(msg, &letter, 1);
    PacketWriteUnicodeBE(msg, text.data(), text.size());
    PacketWriteWord(msg, 0);
}

// Does not test the connection itself; ChatDialog::Close does so before calling it.
void ChatSendOpen(const std::u16string& name) {
    PacketBuffer msg;
    BuildChatOpen(msg, name);
    SendPacket(msg);
}

void ChatSendCommand(char16_t letter, const std::u16string& text) {
    // Without a connection the command is dropped silently, so the window's methods can send
    // without asking first.
    if (!HasGameConnection()) return;
    PacketBuffer msg;
    BuildChatCommand(msg, letter, text);
    SendPacket(msg);
}

// ---------------------------------------------------------------------------------------------
// Texts, colours, command words

void UseChatSection(LanguageSection* section) { g_testSection = section; }

// A missing section, a missing entry and an entry without text all give an empty string, so
// callers must cope with one; MatchChatCommand, for example, skips such words. The section is
// asked for on each call and no pointer to it is kept here.
std::u16string ChatText(int32_t n) {
    LanguageSection* s = g_testSection;
    if (s == nullptr && LanguageManager::isStarted())
        s = LanguageManager::loadSection("chat", LanguageManager::getUserLanguageCodeString(), "chat", false, false,
                                         false);
    if (s == nullptr) return {};
    const CWideString* text = s->getStr(n, true);
    if (text == nullptr || text->GetText() == nullptr) return {};
    return std::u16string(text->GetText());
}

// "%1" becomes first, and a percent sign before any other character becomes second: "[%1]: %2"
// with Rook and hi gives "[Rook]: hi". A percent sign at the very end stays. The arguments are
// copied without being scanned, so a percent sign typed by a user is not expanded.
std::u16string ChatTextWith(int32_t n, const std::u16string& first, const std::u16string& second) {
    const std::u16string pattern = ChatText(n);
    std::u16string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size()) {
            out += pattern[i + 1] == u'1' ? first : second;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Kinds 0 to 3 follow the status digit the server sends, 4 is the user's own line and 5 a system
// line. Unknown numbers fall to the ordinary colours, so a kind from a message needs no check
// beforehand.
ChatColourPair ChatColoursOfKind(int32_t kind) {
    const OptionValues& o = Options();
    switch (kind) {
    case 1:
    case 3: return {o.chatColorOpsText, o.chatColorOpsName};
    case 2: return {o.chatColorMutedText, o.chatColorMutedName};
    case 4: return {o.chatColorSelfText, o.chatColorSelfName};
    case 5: return {o.chatColorSystemMessage, o.chatColorSystemMessage};
    default: return {o.chatColorText, o.chatColorName};
    }
}

// Returns the letter of the first command word that starts the line, with what follows the word; a
// line that matches none is passed on whole under 'a'. The order of the table matters where one
// word begins another.
ChatCommandLine MatchChatCommand(const std::u16string& line) {
    struct Word {
        int32_t text;
        char16_t letter;
    };
    // Built once, but it holds just entry numbers and letters. The words themselves are fetched on
    // each call, so a different language section takes effect at once.
    static const std::vector<Word> words = [] {
        std::vector<Word> w;
        // Entries 65 to 89 run in step with the letters b to z: 65 is 'b', 68 is 'e', 89 is 'z'.
        // Entries 92 and 93 are further words for 'z'.
        for (int32_t n = 65; n <= 89; ++n) w.push_back({n, char16_t(u'b' + (n - 65))});
        w.push_back({92, u'z'});
        w.push_back({93, u'z'});
        w.push_back({90, u'A'});
        return w;
    }();
    for (const Word& w : words) {
        const std::u16string word = ChatText(w.text);
        if (word.size() < 2) continue;  // nothing left to compare without its last character
        // The entry's last character takes no part in the comparison, and one space after the
        // match is skipped. If an entry read "/msg ", the line "/msg Rook hi" would match on four
        // characters and leave "Rook hi".
        const size_t n = word.size() - 1;
        if (!EqualsIgnoringCase(line, 0, word, n)) continue;
        size_t rest = n;
        if (rest < line.size() && line[rest] == u' ') ++rest;
        return {w.letter, line.substr(rest)};
    }
    return {u'a', line};
}

// Hands out the stored record itself, not a copy, so changes made through it apply to the next
// opening.
ChatSavedGeometry& ChatSavedLayout() { return g_saved; }

// ---------------------------------------------------------------------------------------------
// ChatGump

namespace {

// The resize corners: the window's (mode 0) and the message area's (mode 1).
void ResizeWindow(CGump* window) { ResizeCallbacks::OnResizeChat(window); }
void ResizeText(CGump* window) { ResizeCallbacks::OnResizeChatText(window); }
void MinimizeChat(CGump* window) {
    // The callback receives a plain CGump, so its type is confirmed before the cast.
    if (CGump::IsAlive(window) && window->IsChatGump()) GumpAs<ChatGump>(window)->MinimizeToIcon();
}
void CloseChat(CGump* window) {
    // Deleting is all that closing takes: the destructor releases the mouse and tells the server.
    if (CGump::IsAlive(window)) delete window;
}

// The button is made at 0, 0 and placed later by Layout. For the two menu buttons, parameter is
// the number of the menu to toggle.
CButtonGump* MakeButton(CGump* parent, int32_t art, int32_t pressed, ButtonCallback callback, int32_t parameter) {
    auto* b = new CButtonGump(0, 0, parent, kPushButton, 0, callback, art, pressed, false);
    b->parameter = parameter;
    b->storeParameter = true;
    CGumpManager::AddGump(b, parent, 1);
    return b;
}

}  // namespace

// Keeps the pointer and not a copy of the text, so the text must outlive the button. A null
// pointer gives an empty tooltip.
ChatCaptionButton::ChatCaptionButton(CGump* parent, ButtonCallback cb, int32_t art, int32_t pressed,
                                     const char16_t* text)
    : CButtonGump(0, 0, parent, kPushButton, 0, cb, art, pressed, false), tip(text) {}

void ChatCaptionButton::GetTooltipText(CWideString& result, int32_t, int32_t) {
    result = tip != nullptr ? CWideString(tip) : CWideString();
}

// Creates the children first and sizes them last: the closing Layout call uses the borders, boxes,
// bars and buttons without testing them, so a new child that Layout places must be created before
// it.
ChatGump::ChatGump(int32_t px, int32_t py, int32_t w, int32_t h, const std::u16string& name) : chatName(name) {
    nameTag = "ChatGump";
    // Deleted while g_chatGump still names it; its destructor clears the pointer, and this window
    // then takes the place.
    if (CGump::IsAlive(g_chatGump)) delete g_chatGump;
    g_chatGump = this;
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    width = height = stride = 1;
    // Layout fills frame 0, the window's ground. Frame 1 is selected while minimised, when Draw
    // paints the icon from gump art.
    AllocFrameTable(2);
    const OptionValues& o = Options();
    for (GumpRef<ChatBorder>& b : borders) b = new ChatBorder(this);
    messageBar = new ChatScrollBar(this);
    userBar = new ChatScrollBar(this);
    // The numbers 0 to 4 before the colours tell the boxes apart: ScrollChanged receives 2 from
    // the message pane and 4 from the user list, so its tests must change along with these.
    conferenceHeader = new ChatTextBox(this, false, false, 1, 0, o.chatColorConferenceMenuBackground);
    commandHeader = new ChatTextBox(this, false, false, 1, 1, o.chatColorCommandMenuBackground);
    messagePane = new ChatTextBox(this, true, false, 256, 2, o.chatColorTextBackground);
    inputBox = new ChatTextBox(this, true, false, 12, 3, o.chatColorInputBackground);
    userList = new ChatTextBox(this, false, true, 3000, 4, o.chatColorUserListBackground);
    minimizeButton = new ChatCaptionButton(this, &MinimizeChat, 2710, 2711, ChatCaptionButton::kMinimizeTip);
    CGumpManager::AddGump(minimizeButton, this, 1);
    closeButton = new ChatCaptionButton(this, &CloseChat, 2708, 2709, ChatCaptionButton::kCloseTip);
    CGumpManager::AddGump(closeButton, this, 1);
    menuButtons[0] = MakeButton(this, 252, 253, &CallHandleButtonPress, 0);
    menuButtons[1] = MakeButton(this, 252, 253, &CallHandleButtonPress, 1);
    resizeHandles[0] = MakeButton(this, 2703, 2703, &ResizeWindow, 0);
    resizeHandles[1] = MakeButton(this, 2703, 2703, &ResizeText, 0);
    SetHeader(conferenceHeader, ChatText(1));
    SetHeader(commandHeader, ChatText(2));
    messagePane->AddLine(ChatText(94), o.chatColorSystemMessage, o.chatColorSystemMessage);
    // One empty line gives the user something to type into; TextSubmitted brings back the same
    // state after sending.
    inputBox->AddLine(u"", o.chatColorInput);
    // Item 0 is no conference but the item that asks for a new one, which is why AddConference and
    // RemoveConference search from 1.
    conferences.emplace_back(ChatText(0), std::u16string());
    // Each pair is the entry of a label and the entry of its command: the first item shows entry 3
    // and stands for entry 68. The order counts, since an item's index travels as the dialog's
    // number and index 0 is treated specially in DialogAnswered.
    static const int32_t kCommandTexts[kCommandCount][2] = {{3, 68}, {4, 71},  {5, 84},  {6, 83},  {7, 80},
                                                            {9, 72}, {10, 73}, {11, 75}, {12, 76}, {14, 85}};
    for (const auto& c : kCommandTexts) commands.emplace_back(ChatText(c[0]), ChatText(c[1]));
    CGumpManager::AddGump(this, nullptr, 0);
    Layout(w, h);
}

ChatGump::~ChatGump() {
    MouseManager::ReleaseCaptureOf(this);
    if (g_chatGump == this) g_chatGump = nullptr;
    menus[0] = menus[1] = nullptr;  // children: they go with the window
    conferences.clear();
    commands.clear();
    // However the window is closed, the server hears of it here, unless the user has left the
    // world or the connection is gone.
    if (CurrentSession().InWorld() && HasGameConnection()) ChatSendCommand(u'X', u"");
}

ChatGump* ChatGump::Instance() { return CGump::IsAlive(g_chatGump) ? g_chatGump : nullptr; }

// The message area is what the list leaves over: a width of 640 with listWidth 200 gives 440. The
// floor holds even if listWidth is too large.
int32_t ChatGump::MessageWidth() const { return std::max(kMinMessageWidth, width - listWidth); }
int32_t ChatGump::MessageHeight() const { return std::max(kMinMessageHeight, height - inputHeight); }

// Clamps the stored sizes, repaints the ground and then places the children, so it can be repeated
// with the current size after listWidth, inputHeight or a menu has changed.
void ChatGump::Layout(int32_t w, int32_t h) {
    // Art sizes are raised to at least 1, so art without a size still leaves its edge or button a
    // pixel of room.
    const int32_t hE = std::max(GumpArtSize(2700).h, 1), wE = std::max(GumpArtSize(2701).w, 1);
    const int32_t wBar = std::max(GumpArtSize(256).w, 1), wMenu = std::max(GumpArtSize(252).w, 1);
    const int32_t wClose = std::max(GumpArtSize(2708).w, 1), hClose = std::max(GumpArtSize(2708).h, 1);
    const int32_t wMin = std::max(GumpArtSize(2710).w, 1);
    const int32_t wGrip = std::max(GumpArtSize(2703).w, 1), hGrip = std::max(GumpArtSize(2703).h, 1);
    // Never smaller than the least message area, a little list and a little input.
    width = std::clamp(w, kMinMessageWidth + 3 * wE + 2 * wBar + 16, 0x7fff);
    height = std::clamp(h, kMinMessageHeight + 3 * hE + kHeaderHeight + 18, 0x7fff);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    listWidth = std::clamp(listWidth, 3 * wE + wBar + 8, std::max(width - kMinMessageWidth, 3 * wE + wBar + 8));
    inputHeight = std::clamp(inputHeight, 2 * hE + 18, std::max(height - kMinMessageHeight, 2 * hE + 18));
    // Frame 0 is allocated anew with rows of exactly this many pixels, so the stride must follow
    // the width.
    stride = width;
    const int32_t mw = MessageWidth(), mh = MessageHeight();
    // Frame 0: the window's ground (the darkest visible colour), so gaps between the children
    // neither show the world nor let clicks through.
    if (uint16_t* block = AllocPixelBlock(width, height, "ChatGump frame0")) {
        std::fill_n(PixelBlockPixels(block), size_t(width) * size_t(height), uint16_t(1));
        // The old ground is freed once the new one is ready; if the allocation fails, the window
        // keeps the old block.
        if (frames[0] != nullptr) FreePixelBlock(frames[0], "ChatGump frame0");
        frames[0] = block;
    }
    // Outer frame, the line under the headers, the line over the input, the list's edge.
    borders[0]->SetEdge(false, 2700, 0, 0, width);
    borders[1]->SetEdge(false, 2700, 0, height - hE, width);
    borders[2]->SetEdge(true, 2701, 0, hE, height - 2 * hE);
    borders[3]->SetEdge(true, 2701, width - wE, hE, height - 2 * hE);
    const int32_t headerBottom = hE + kHeaderHeight;
    // This line and the one over the input run from wE to mw, across the vertical edge that also
    // ends at mw, so the corners have no gap.
    borders[4]->SetEdge(false, 2700, wE, headerBottom, mw - wE);
    borders[5]->SetEdge(false, 2700, wE, mh - hE, mw - wE);
    borders[6]->SetEdge(true, 2701, mw - wE, hE, height - 2 * hE);
    const int32_t listX = mw;
    borders[7]->SetEdge(false, 2700, listX, hE + hClose, width - wE - listX);
    // Separates the names from their scroll bar, which begins where this edge ends.
    borders[8]->SetEdge(true, 2701, width - wE - wBar - wE, hE + hClose + hE, height - 3 * hE - hClose);
    // Headers and their menu buttons share the row over the message pane.
    const int32_t rowWidth = mw - 2 * wE;
    // Each header gives up wMenu at its right end to its button. With a row of 400 and a button 16
    // wide, half is 200, the first header is 184 wide and its button starts 184 from the row's
    // left. The floor leaves the first header at least one pixel.
    const int32_t half = std::max(rowWidth / 2, wMenu + 1);
    conferenceHeader->SetRect(wE, hE, half - wMenu, kHeaderHeight);
    menuButtons[0]->x = wE + half - wMenu;
    menuButtons[0]->y = hE;
    commandHeader->SetRect(wE + half, hE, rowWidth - half - wMenu, kHeaderHeight);
    menuButtons[1]->x = wE + rowWidth - wMenu;
    menuButtons[1]->y = hE;
    // Message pane with its bar, the input box under it.
    const int32_t paneTop = headerBottom + hE;
    messagePane->SetRect(wE, paneTop, mw - 2 * wE - wBar, mh - hE - paneTop);
    messageBar->SetHeight(mw - wE - wBar, paneTop, mh - hE - paneTop);
    // Starts at mh, exactly where the line over the input ends.
    inputBox->SetRect(wE, mh, mw - 2 * wE, height - hE - mh);
    // The list on the right, under the minimise and close buttons.
    const int32_t listTop = hE + hClose + hE;
    userList->SetRect(listX, listTop, width - wE - wBar - wE - listX, height - hE - listTop);
    userBar->SetHeight(width - wE - wBar, listTop, height - hE - listTop);
    closeButton->x = width - wE - wClose;
    closeButton->y = hE;
    minimizeButton->x = closeButton->x - wMin;
    minimizeButton->y = hE;
    resizeHandles[0]->x = width - wGrip;
    resizeHandles[0]->y = height - hGrip;
    // This grip sits in the corner where the list and the input meet the message area; dragging it
    // changes the split through Resize with mode 1.
    resizeHandles[1]->x = mw - wGrip;
    resizeHandles[1]->y = mh - hGrip;
    // Fitted before being placed, because the second menu's position depends on its width.
    for (ChatList* menu : menus)
        if (CGump::IsAlive(menu)) menu->FitToOwner();
    if (CGump::IsAlive(menus[0])) {
        menus[0]->x = wE;
        menus[0]->y = headerBottom;
    }
    if (CGump::IsAlive(menus[1])) {
        // Lines the menu's right edge up with the message column; a menu too wide for that starts
        // at its header's left edge instead.
        menus[1]->x = std::max(wE + half, mw - wE - menus[1]->width);
        menus[1]->y = headerBottom;
    }
}

void ChatGump::Resize(int32_t w, int32_t h, int32_t mode) {
    // While minimised, width and height are those of the icon, so the sums below would give wrong
    // sizes.
    if (minimized) return;
    // Mode 1 keeps the window's size and moves the split inside it: in a window 640 wide, w = 445
    // gives a list of 640 - 440 = 200. Layout then clamps both values.
    if (mode == 1) {
        // The outline started from the message area's size plus (5, 4).
        listWidth = width - (w - 5);
        inputHeight = height - (h - 4);
        Layout(width, height);
    } else {
        Layout(w, h);
    }
}

void ChatGump::AddUserMessage(const std::u16string& text, int32_t kind, int32_t first, int32_t last,
                              const char* language) {
    if (!CGump::IsAlive(messagePane)) return;
    const ChatColourPair pair = ChatColoursOfKind(kind);
    messagePane->AddLine(text, pair.text, pair.name, first, last, language);
}

void ChatGump::AddConference(const std::u16string& label, bool hasPassword) {
    // The command's last character says whether it is complete: a dollar for an open conference, a
    // space where a password has still to follow.
    const char16_t tail = hasPassword ? u' ' : u'$';
    bool found = false;
    for (size_t i = 1; i < conferences.size(); ++i) {
        if (conferences[i].first != label) continue;
        std::u16string& command = conferences[i].second;
        // A label already known keeps its place and has just this character changed, so it is not
        // listed twice and a changed password setting is taken over.
        if (!command.empty()) command.back() = tail;
        found = true;
        break;
    }
    if (!found) conferences.emplace_back(label, ChatText(65) + u"\"" + label + u"\"" + tail);
    // The open list shows the old table: it is made again on the next opening.
    CloseMenu(0);
    // Hiding would not be enough, as ToggleMenu builds a list only when none is alive.
    if (CGump::IsAlive(menus[0])) delete menus[0];
    menus[0] = nullptr;
}

// Starting at 1 protects item 0 even if a conference has the same label. An unknown label changes
// nothing, and a menu already open stays open.
void ChatGump::RemoveConference(const std::u16string& label) {
    for (size_t i = 1; i < conferences.size(); ++i) {
        if (conferences[i].first != label) continue;
        conferences.erase(conferences.begin() + std::ptrdiff_t(i));
        CloseMenu(0);
        if (CGump::IsAlive(menus[0])) delete menus[0];
        menus[0] = nullptr;
        return;
    }
}

void ChatGump::ToggleMenu(int32_t which) {
    // The number comes from a button's parameter and indexes menus, which has two places.
    if (which < 0 || which > 1) return;
    if (CGump::IsAlive(menus[which]) && menus[which]->visible) return CloseMenu(which);
    if (!CGump::IsAlive(menus[which])) {
        const auto& items = which == 0 ? conferences : commands;
        const int32_t background =
            which == 0 ? Options().chatColorConferenceMenuBackground : Options().chatColorCommandMenuBackground;
        menus[which] = new ChatList(this, items, background);
    }
    menus[which]->visible = true;
    // The window keeps its size; the call is there to fit and place the list just shown.
    Layout(width, height);
}

void ChatGump::CloseMenu(int32_t which) {
    if (CGump::IsAlive(menus[which])) menus[which]->visible = false;
}

// The keyboard focus goes to the window and not to the box: HandleKey passes the keys on to
// inputBox, so its caret is shown separately.
void ChatGump::FocusInput() {
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    if (CGump::IsAlive(inputBox)) inputBox->ShowCaret();
}

void ChatGump::ShowNewMessageMark() { newMessageMark = true; }

void ChatGump::MinimizeToIcon() {
    if (minimized) return;
    CloseMenu(0);
    CloseMenu(1);
    // Taken before width and height become the icon's; RestoreFromIcon lays the window out from
    // these two.
    normalWidth = width;
    normalHeight = height;
    Minimize();
    width = stride = std::max(GumpArtSize(kIconArt).w, 1);
    height = std::max(GumpArtSize(kIconArt).h, 1);
    currentFrame = 1;
}

void ChatGump::RestoreFromIcon() {
    if (!minimized) return;
    Restore();
    currentFrame = 0;
    // Opening the window answers the mark, so the next icon starts without one.
    newMessageMark = false;
    width = stride = normalWidth;
    height = normalHeight;
    Layout(normalWidth, normalHeight);
}

void ChatGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // When minimised the children are not drawn: the icon, with the mark over it if set, is the
    // whole picture.
    if (!minimized) return DrawWithChildren(clip);
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    DrawGumpArtOnScreen(kIconArt, sx, sy, clip, false, 0);
    if (newMessageMark) DrawGumpArtOnScreen(kNewMessageArt, sx, sy, clip, false, 0);
}

// The whole rectangle counts as a hit. It fits the icon too, since width and height are then the
// icon's.
bool ChatGump::HitTest(int32_t px, int32_t py) { return visible && px >= 0 && py >= 0 && px < width && py < height; }

CGump* ChatGump::GetGumpAt(int32_t px, int32_t py, CGump* exclude) {
    // The icon is the whole window while minimised.
    if (minimized) return HitTest(px, py) ? this : nullptr;
    return CGump::GetGumpAt(px, py, exclude);
}

void ChatGump::OnLButtonDown(int32_t px, int32_t py) {
    pressX = px;
    pressY = py;
    pressed = true;
    if (minimized) {
        const uint32_t now = qxp::TickCount();
        // A second press within the system's double-click time restores the window. A later one
        // counts as a new first press, so a slow second and a quick third still restore it.
        if (clickState == 1 && qxp::TickElapsed(now, firstClickTick) <= GetDoubleClickTime()) {
            clickState = 0;
            RestoreFromIcon();
            // Otherwise moving the mouse with the button still held would drag the window just
            // restored.
            pressed = false;
        } else {
            clickState = 1;
            firstClickTick = now;
        }
        return;
    }
    MouseManager::SetCapture(this);
    // The headers open their menus, less a strip at their right ends.
    for (int32_t which = 0; which < 2; ++which) {
        ChatTextBox* header = which == 0 ? conferenceHeader : commandHeader;
        if (!CGump::IsAlive(header)) continue;
        if (px >= header->x && px < header->x + header->width - 10 && py >= header->y &&
            py < header->y + header->height) {
            // A press on a header does not start a drag; the capture taken above is released when
            // the button comes up.
            pressed = false;
            ToggleMenu(which);
            return;
        }
    }
    FocusInput();
}

void ChatGump::OnLButtonUp(int32_t px, int32_t py) {
    pressed = false;
    // Click-to-translate (on while translation is not automatic): a message line in another
    // language is asked for in the user's; its translation is added when it comes.
    if (!Options().translationServerAutomatic && CGump::IsAlive(messagePane) && px >= messagePane->x &&
        px < messagePane->x + messagePane->width) {
        std::u16string name, text;
        std::string tag;
        // The row is looked up by its height within the pane, which yields the line's name, text
        // and language. If there is no such line or the language is not accepted, nothing is asked
        // for, and a failed request leaves the pane as it is.
        if (LineForTranslation(*messagePane, py - messagePane->y, name, text, tag) &&
            LanguageTranslationServer::setTargetLanguageCode(tag.c_str()))
            LanguageTranslationServer::requestTranslation(name.c_str(), text.c_str(), &ChatLineTranslated, nullptr, 0);
    }
    MouseManager::ReleaseCaptureOf(this);
}

void ChatGump::HandleMouseDrag(int32_t px, int32_t py) {
    // Positions are relative to the window, which follows the pointer. The distance from the press
    // point is therefore the step still to make, and the press point stays the same during the
    // drag.
    if (pressed) MoveBy(px - pressX, py - pressY, true, true);
}

void ChatGump::HandleKey(uint32_t key) {
    if (CGump::IsAlive(inputBox)) inputBox->HandleKey(key);
}

void ChatGump::FocusLost() {
    if (CGump::IsAlive(inputBox)) inputBox->FocusLost();
}

void ChatGump::HandleButtonPress(int32_t parameter) { ToggleMenu(parameter); }

// Carries a box's scroll position to its bar; ThumbMoved and ScrollStep go the other way, from a
// bar to its box.
void ChatGump::ScrollChanged(int32_t position, int32_t range, int32_t sourceId) {
    if (sourceId == 2 && CGump::IsAlive(messageBar)) messageBar->SetThumbPosition(position, range);
    if (sourceId == 4 && CGump::IsAlive(userBar)) userBar->SetThumbPosition(position, range);
}

void ChatGump::ThumbMoved(int32_t position, int32_t range, ChatScrollBar* bar) {
    ChatTextBox* box = bar == messageBar ? messagePane : bar == userBar ? userList : nullptr;
    if (CGump::IsAlive(box)) box->ScrollToRatio(position, range);
}

void ChatGump::ScrollStep(int32_t direction, ChatScrollBar* bar) {
    ChatTextBox* box = bar == messageBar ? messagePane : bar == userBar ? userList : nullptr;
    if (CGump::IsAlive(box)) box->ScrollLine(direction != 0);
}

// Returns false once the line is sent and the input emptied, and true for a child other than the
// input box, whose text is left alone.
bool ChatGump::TextSubmitted(const std::u16string& text, CGump* child) {
    if (child != inputBox) return true;
    const ChatCommandLine line = MatchChatCommand(text);
    ChatSendCommand(line.letter, line.text);
    // The line went out (it comes back in the message pane): the input starts empty again
    // rather than keeping every line sent above the new one.
    inputBox->Clear();
    inputBox->AddLine(u"", Options().chatColorInput);
    return false;
}

void ChatGump::ItemActivated(const std::u16string& value, CGump* child) {
    // A menu not yet built is a null pointer, so without the second test a null child would match
    // it.
    if (child == menus[0] && child != nullptr) return ChooseConference(value);
    if (child == menus[1] && child != nullptr) return ChooseCommand(value);
    if (child == userList) return ChooseUser(value);
}

void ChatGump::ChooseConference(const std::u16string& label) {
    CloseMenu(0);
    for (size_t i = 0; i < conferences.size(); ++i) {
        if (conferences[i].first != label) continue;
        if (i == 0) {
            // ChatDialog takes its second label by pointer and reads it during construction, so a
            // local string is enough. Number -1 makes DialogAnswered send the answers as a 'c'
            // command.
            const std::u16string second = ChatText(20);
            new ChatDialog(this, -1, ChatText(18), ChatText(19), &second);
        } else if (CGump::IsAlive(inputBox)) {
            inputBox->SetNewestText(conferences[i].second);
        }
        return;
    }
}

// A complete command goes straight to the input box. For the others a dialog asks for the rest,
// and DialogAnswered joins the two.
void ChatGump::ChooseCommand(const std::u16string& label) {
    CloseMenu(1);
    int32_t waiting = 0;  // earlier entries that ask for more
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::u16string& command = commands[i].second;
        if (commands[i].first == label) {
            if (EndsWithDollar(command)) {
                if (CGump::IsAlive(inputBox)) inputBox->SetNewestText(command);
            } else {
                // The questions start at entry 96 and exist just for commands without a dollar:
                // choosing the third of those makes waiting 2 and shows entry 98. The index i lets
                // DialogAnswered find the command again.
                new ChatDialog(this, int32_t(i), ChatText(96 + waiting), u"", nullptr);
            }
            return;
        }
        if (!EndsWithDollar(command)) ++waiting;
    }
}

// On an empty line the name follows entry 68, the command that MatchChatCommand maps to 'e', with
// a space ready for more. Otherwise the name is added to what has been typed.
void ChatGump::ChooseUser(const std::u16string& name) {
    if (!CGump::IsAlive(inputBox)) return;
    if (inputBox->GetNewestText().empty())
        inputBox->SetNewestText(ChatText(68) + name + u" ");
    else
        inputBox->AppendToNewest(name);
    FocusInput();
}

void ChatGump::DialogAnswered(CGump* dialog, const std::u16string& first, const std::u16string& second) {
    if (!CGump::IsAlive(dialog)) return;
    const int32_t number = GumpAs<ChatDialog>(dialog)->number;
    if (number == -1) {
        // The answers Den and key go out as "Den{key}"; with the second left empty, Den goes out
        // alone.
        ChatSendCommand(u'c', second.empty() ? first : first + u"{" + second + u"}");
    } else if (number >= 0 && size_t(number) < commands.size() && CGump::IsAlive(inputBox)) {
        // Item 0 ends in a space so that the user can go on typing; the others end in a dollar,
        // which marks them complete.
        inputBox->SetNewestText(commands[size_t(number)].second + first + (number == 0 ? u" " : u"$"));
    }
    FocusInput();
}

// ---------------------------------------------------------------------------------------------
// ChatDialog

namespace {
constexpr int32_t kLineHeight = 20;
constexpr int32_t kMessageHeight = 36;
}  // namespace

// A null label2 makes a dialog with one input: inputs[1] is then not set, and Close reads it as an
// empty answer. dialogNumber is handed back to the owner unchanged, by way of number.
ChatDialog::ChatDialog(CGump* ownerGump, int32_t dialogNumber, const std::u16string& text, const std::u16string& label1,
                       const std::u16string* label2)
    : number(dialogNumber), dialogOwner(ownerGump) {
    nameTag = "ChatDialog";
    const int32_t hE = std::max(GumpArtSize(2700).h, 1), wE = std::max(GumpArtSize(2701).w, 1);
    const int32_t hButton = std::max(GumpArtSize(2714).h, GumpArtSize(2708).h);
    const int32_t inputCount = label2 != nullptr ? 2 : 1;
    const int32_t background = Options().chatColorDialogBackground;
    width = stride = kWidth;
    // Must agree with the steps of rowY below. With edges 4 high and buttons 20 high, one input
    // gives 4 + 36 + 44 + 20 + 4 + 4 = 112.
    height = hE + kMessageHeight + inputCount * (kLineHeight * 2 + hE) + std::max(hButton, 1) + 4 + hE;
    AllocFrameTable(1);
    if (uint16_t* block = AllocPixelBlock(width, height, "ChatDialog frame0")) {
        std::fill_n(PixelBlockPixels(block), size_t(width) * size_t(height), uint16_t(1));
        frames[0] = block;
    }
    for (GumpRef<ChatBorder>& b : borders) b = new ChatBorder(this);
    const int32_t inner = width - 2 * wE;
    message = new ChatTextBox(this, true, false, 1, 0, background);
    message->AddLine(text, 0x7C1F);
    message->SetRect(wE, hE, inner, kMessageHeight);
    int32_t rowY = hE + kMessageHeight;
    // Borders 0 to 3 are the outer frame. Those from 4 on go over each input's label and lastly
    // over the buttons, so two inputs use 4, 5 and 6.
    int32_t edge = 4;
    for (int32_t i = 0; i < inputCount; ++i) {
        borders[edge++]->SetEdge(false, 2700, wE, rowY, inner);
        rowY += hE;
        labels[i] = new ChatTextBox(this, false, false, 1, 0, background);
        labels[i]->AddLine(i == 0 ? label1 : *label2, 0x7FE0);
        labels[i]->SetRect(wE, rowY, inner, kLineHeight);
        rowY += kLineHeight;
        inputs[i] = new ChatTextBox(this, true, false, 1, 0, background);
        inputs[i]->AddLine(u"", 0x7FFF);
        inputs[i]->SetRect(wE, rowY, inner, kLineHeight);
        rowY += kLineHeight;
    }
    borders[edge]->SetEdge(false, 2700, wE, rowY, inner);
    borders[0]->SetEdge(false, 2700, 0, 0, width);
    borders[1]->SetEdge(false, 2700, 0, height - hE, width);
    borders[2]->SetEdge(true, 2701, 0, hE, height - 2 * hE);
    borders[3]->SetEdge(true, 2701, width - wE, hE, height - 2 * hE);
    // The two faces are a cross and a bare square: their tooltips say which one answers.
    cancelButton = new ChatCaptionButton(this, &CallHandleButtonPress, 2708, 2709, ChatCaptionButton::kCancelTip);
    // HandleButtonPress takes 1 as the answer OK and other values as cancel, so the two buttons
    // differ by this number.
    cancelButton->parameter = 0;
    cancelButton->storeParameter = true;
    okButton = new ChatCaptionButton(this, &CallHandleButtonPress, 2714, 2715, ChatCaptionButton::kOkTip);
    okButton->parameter = 1;
    okButton->storeParameter = true;
    CGumpManager::AddGump(cancelButton, this, 1);
    CGumpManager::AddGump(okButton, this, 1);
    okButton->x = wE + 4;
    okButton->y = cancelButton->y = rowY + hE + 2;
    cancelButton->x = width - wE - 4 - std::max(GumpArtSize(2708).w, 1);
    // Centred on the owner, or on the middle of a 640 by 480 screen.
    int32_t cx = 320, cy = 240;
    if (CGump::IsAlive(dialogOwner)) {
        int32_t ox = 0, oy = 0;
        dialogOwner->GumpToScreenCoords(ox, oy);
        cx = ox + dialogOwner->width / 2;
        cy = oy + dialogOwner->height / 2;
    }
    x = normalX = minimizedX = cx - width / 2;
    y = normalY = minimizedY = cy - height / 2;
    CGumpManager::AddGump(this, nullptr, 0);
    // focused is the dialog's own choice of field. The manager's focus lies on the dialog, whose
    // HandleKey passes keys to this field.
    focused = inputs[0];
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    focused->ShowCaret();
}

ChatDialog::~ChatDialog() { MouseManager::ReleaseCaptureOf(this); }

// Both buttons, the right mouse button and a submitted field end here. The dialog deletes itself
// at the end, so a caller must not touch it afterwards.
void ChatDialog::Close(bool isAnswered) {
    answered = isAnswered;
    const std::u16string first = CGump::IsAlive(inputs[0]) ? inputs[0]->GetNewestText() : std::u16string();
    const std::u16string second = CGump::IsAlive(inputs[1]) ? inputs[1]->GetNewestText() : std::u16string();
    CGump* owner = CGump::IsAlive(dialogOwner) && dialogOwner->IsChatWidget() ? dialogOwner : nullptr;
    if (owner != nullptr) {
        auto* widget = GumpAs<ChatWidget>(owner);
        if (answered)
            widget->DialogAnswered(this, first, second);
        else
            widget->DialogCancelled(this);
    } else if (dialogOwner == nullptr && answered && !CurrentSession().QuitPending() && HasGameConnection()) {
        // A dialog without an owner is the one event 1003 opens, so its first answer is the chat
        // name. Cancelling it sends nothing.
        ChatSendOpen(first);
    }
    // Comes after the owner has been told, because DialogAnswered still reads the number from the
    // dialog.
    delete this;
}

void ChatDialog::Draw(const ScreenRect& clip) { DrawWithChildren(clip); }

bool ChatDialog::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void ChatDialog::OnLButtonDown(int32_t, int32_t py) {
    ChatTextBox* target = inputs[0];
    // With two inputs, a press anywhere below the first field picks the second, its label
    // included; a press higher up picks the first.
    if (CGump::IsAlive(inputs[1]) && CGump::IsAlive(inputs[0]) && py >= inputs[0]->y + inputs[0]->height)
        target = inputs[1];
    if (!CGump::IsAlive(target)) return;
    // The field left behind gives up its focus before the new one shows its caret; pressing in the
    // current field skips this.
    if (CGump::IsAlive(focused) && focused != target) focused->FocusLost();
    focused = target;
    CGumpManager::SetFocus(this);
    focused->ShowCaret();
}

// The right button cancels the dialog wherever it is released over it.
void ChatDialog::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    Close(false);
}

void ChatDialog::HandleKey(uint32_t key) {
    if (CGump::IsAlive(focused)) focused->HandleKey(key);
}

void ChatDialog::HandleButtonPress(int32_t parameter) { Close(parameter == 1); }

// Submitting either field answers the whole dialog, even if the other is still empty. Close has
// deleted the dialog by the time this returns, so no member may be used after it.
bool ChatDialog::TextSubmitted(const std::u16string&, CGump*) {
    Close(true);
    return false;
}
