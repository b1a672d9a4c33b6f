// The chat system: the server's chat events and lines (0xB2, 0xB3) checked to the last byte and
// applied to the one chat window, the command lines and the open request the player sends, the
// menus, the user list and the prompt dialogs.
#include <gtest/gtest.h>

#include <set>

#include <string>
#include <vector>

#include "graphics/text_record.h"
#include "app/app.h"
#include "chat_fixture_system.h"
#include "support/window_as.h"
#include "translation_stand_by.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump_manager.h"
#include "gumps/resize_gump.h"
#include "net/packet_manager.h"
#include "support/report_capture.h"

namespace {

using chattest::ChatEventBytes;
using chattest::ChatWorld;
using chattest::Wire;

// Drives the chat window through raw server messages and key presses, then compares its panes and
// the packets sent back. Event builds a 0xB2 message and hands it to the chat handler, which
// changes the window; menu picks, dialogs and typed lines travel the other way and come out as
// 0xB3 commands or a 0xB5 open request. Expected wording comes from ChatText, so the checks follow
// the loaded language section. Most window tests open the chat with event 1005 before sending
// anything else. This helper gives an empty string for an empty box, so comparing never reads past
// the lines.
std::u16string Newest(const ChatTextBox* box) {
    return box->Lines().empty() ? std::u16string() : box->Lines().back().text;
}

// Returns the first exact match, or null when no line has the text. The pointer goes into the
// box's own lines, so use it before the next event changes them.
const ChatLine* FindLine(const ChatTextBox* box, const std::u16string& text) {
    for (const ChatLine& l : box->Lines())
        if (l.text == text) return &l;
    return nullptr;
}

// Sends the characters without Enter; a test adds key 13 itself when the line should go out.
void TypeInto(ChatGump* chat, const std::u16string& text) {
    for (char16_t c : text) chat->HandleKey(c);
}

// Each refused message breaks one rule and keeps the rest valid, so a failure points at the check
// that let it through. Wire::done writes the real size into bytes 1-2, which means the decoder has
// to find the damage inside the body and not from a wrong total length.
TEST(ChatMessages, DecodingChecksEveryLengthTerminatorAndLanguage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> msg;
        bool ok;
    };
    const Case cases[] = {
        {"a whole event", ChatEventBytes(1006, u"3Oren", u""), true},
        {"no language", Wire(0xB2).u16(7).u32(0).wide(u"a").wide(u"b").done(), true},
        {"language with a digit", Wire(0xB2).u16(7).chars("en1").u8(0).wide(u"a").wide(u"b").done(), false},
        {"language without its zero", Wire(0xB2).u16(7).chars("enua").wide(u"a").wide(u"b").done(), false},
        {"second argument unterminated", Wire(0xB2).u16(7).chars("enu").u8(0).wide(u"a").wide(u"b", false).done(),
         false},
        {"second argument missing", Wire(0xB2).u16(7).chars("enu").u8(0).wide(u"a").done(), false},
        {"half a unit", Wire(0xB2).u16(7).chars("enu").u8(0).wide(u"a").u8(0x41).done(), false},
        {"event cut", Wire(0xB2).u8(3).done(), false},
    };
    for (const Case& c : cases) {
        ChatEventRecord r;
        // The case name is printed on failure because the byte vectors alone would say little.
        EXPECT_EQ(DecodeChatEvent(c.msg.data(), r), c.ok) << c.what;
    }
    ChatEventRecord r;
    const std::vector<uint8_t> good = ChatEventBytes(1006, u"3Oren", u"x");
    ASSERT_TRUE(DecodeChatEvent(good.data(), r));
    EXPECT_EQ(r.event, 1006);
    // Only the three letters come back as the language; the fourth byte on the wire is its zero.
    EXPECT_STREQ(r.language, "enu");
    EXPECT_EQ(r.first, u"3Oren");
    EXPECT_EQ(r.second, u"x");

    // The 0xB3 line has a 16-bit kind between the language and the text, so a cut there is a case
    // of its own.
    const struct {
        const char* what;
        std::vector<uint8_t> msg;
        bool ok;
    } texts[] = {
        {"a whole line", Wire(0xB3).chars("enu").u8(0).u16(4).wide(u"hi").done(), true},
        {"unterminated", Wire(0xB3).chars("enu").u8(0).u16(4).wide(u"hi", false).done(), false},
        {"kind cut", Wire(0xB3).chars("enu").u8(0).u8(4).done(), false},
        {"bad language", Wire(0xB3).chars("e\x01u").u8(0).u16(4).wide(u"hi").done(), false},
    };
    for (const auto& c : texts) {
        ChatTextRecord t;
        EXPECT_EQ(DecodeChatText(c.msg.data(), t), c.ok) << c.what;
    }
}

// The open request has a fixed size: 2 bytes in front, 30 UTF-16 units of name and a closing zero
// unit, 2 + 60 + 2 = 64. The command line grows with its text.
TEST(ChatMessages, OpenRequestAndCommandLineBytes) {
    PacketBuffer open;
    BuildChatOpen(open, u"A name longer than thirty characters, cut");
    ASSERT_EQ(open.length(), 64u);
    EXPECT_EQ(open.data()[0], 0xB5);
    EXPECT_EQ(open.data()[1], 0);
    // The copy stops at byte 62, before the closing zero, so a name filling all 30 units is read
    // to its end. The 30th character is the "r" of "char".
    EXPECT_EQ(chattest::SentWide(std::vector<uint8_t>(open.data(), open.data() + 62), 2),
              u"A name longer than thirty char");
    EXPECT_EQ(open.data()[62], 0);
    EXPECT_EQ(open.data()[63], 0);

    PacketBuffer line;
    BuildChatCommand(line, u'a', u"hi");
    const std::vector<uint8_t> bytes(line.data(), line.data() + line.length());
    // Three header bytes, four of language, the letter plus "hi" as three units, and the zero unit
    // make 15 bytes. The text therefore starts at byte 7 and its zero lies at 13 and 14.
    ASSERT_EQ(bytes.size(), 3u + 4u + 2u * 3u + 2u);
    EXPECT_EQ(bytes[0], 0xB3);
    EXPECT_EQ(chattest::SentWide(bytes, 7), u"ahi");
    EXPECT_EQ(bytes[13], 0);
    EXPECT_EQ(bytes[14], 0);
}

// Both messages lack the last zero unit. Refusing them must leave the window as it was, which is
// why the line count is compared and not only the report.
TEST_F(ChatWorld, MalformedMessagesAreDroppedWithAReport) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    // Taken after opening, as the opening itself already puts a line in the pane.
    const size_t before = chat->messagePane->Lines().size();
    qxtest::ReportCapture reports;
    const std::vector<uint8_t> event = Wire(0xB2).u16(1).chars("enu").u8(0).wide(u"a").wide(u"b", false).done();
    ChatHandleEvent(event.data());
    const std::vector<uint8_t> text = Wire(0xB3).chars("enu").u8(0).u16(4).wide(u"hi", false).done();
    ChatHandleText(text.data());
    EXPECT_EQ(chat->messagePane->Lines().size(), before);
    EXPECT_TRUE(reports.contains("ChatHandleEvent: malformed"));
    EXPECT_TRUE(reports.contains("ChatHandleText: malformed"));
}

// Before a window exists, events that would need one are passed over quietly. Event 1003 asks for
// a chat name through a dialog, and event 1005 opens the window.
TEST_F(ChatWorld, WithoutAWindowOnlyTheNameRequestAndTheOpenEventAct) {
    qxtest::ReportCapture reports;
    // A mix of line events, list events and the unknown 777, all without a window to act on.
    for (uint16_t e : {1, 37, 1000, 1006, 1009, 777}) Event(e, u"0x", u"y");
    const std::vector<uint8_t> text = Wire(0xB3).chars("enu").u8(0).u16(4).wide(u"hi", false).done();
    ChatHandleText(text.data());  // not read at all: no report either
    EXPECT_EQ(ChatGump::Instance(), nullptr);
    EXPECT_FALSE(reports.contains("malformed"));

    Event(1003);
    CGump* dialog = CGumpManager::FindGumpByName("ChatDialog");
    ASSERT_NE(dialog, nullptr);
    // Dialogs that do not come from the command menu have the number -1; those that do have the
    // index of their entry.
    EXPECT_EQ(qxtest::WindowAs<ChatDialog>(dialog)->number, -1);
    EXPECT_EQ(Newest(qxtest::WindowAs<ChatDialog>(dialog)->message), ChatText(16));
    // The name typed into it and Enter: the open request with the name.
    for (char16_t c : std::u16string(u"Tessa")) dialog->HandleKey(c);
    dialog->HandleKey(13);
    const auto opens = server.WithId(0xB5);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(chattest::SentWide(opens[0], 2), u"Tessa");

    ChatGump* chat = OpenChat(u"Tessa");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->chatName, u"Tessa");
    EXPECT_EQ(chat->x, 0);
    EXPECT_EQ(chat->width, 640);
    // With no saved geometry the window opens at x 0 with a size of 640 by 480.
    EXPECT_EQ(chat->height, 480);
    EXPECT_EQ(Newest(chat->messagePane), ChatText(94));
}

// The first character of a user argument is a status digit and the rest is the name: "3Oren" lists
// Oren as an operator. Digits 1 and 3 share the operators' colour, 2 is muted, and a digit without
// a meaning of its own, such as 9, falls back to the ordinary colour.
TEST_F(ChatWorld, UserListColoursFollowTheStatus) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    const OptionValues& o = Options();
    const struct {
        std::u16string arg;
        int32_t colour;
    } cases[] = {
        {u"3Oren", o.chatColorOpsName}, {u"1Kai", o.chatColorOpsName}, {u"2Mute", o.chatColorMutedName},
        {u"0Wren", o.chatColorName},    {u"9Other", o.chatColorName},
    };
    // A status colour that reads on the list's ground is kept; one too close to it (the dark
    // magenta of the operators, the dark blue of the muted on the black list) is lifted until it
    // stands 4.5:1 apart, each status still in a colour of its own.
    const double ground = textrec::Luminance555(uint16_t(o.chatColorUserListBackground & 0x7FFF));
    std::set<int32_t> shown;
    for (const auto& c : cases) {
        Event(1006, c.arg);
        const ChatLine* line = FindLine(chat->userList, c.arg.substr(1));
        ASSERT_NE(line, nullptr);
        const double contrast = textrec::ContrastRatio(textrec::Luminance555(uint16_t(line->colour & 0x7FFF)), ground);
        EXPECT_GE(contrast, 4.5) << line->colour;
        // Only a configured colour that already has enough contrast must come through unchanged;
        // for the others the 4.5 floor above is the whole demand.
        if (textrec::ContrastRatio(textrec::Luminance555(uint16_t(c.colour & 0x7FFF)), ground) >= 4.5) {
            EXPECT_EQ(line->colour, c.colour);
        }
        shown.insert(line->colour);
    }
    // Five users give three colours, because Oren and Kai share one and so do Wren and Other.
    // Lifting a dark colour must not make two statuses look alike.
    EXPECT_EQ(shown.size(), 3u) << "operators, the muted and the others each in their own colour";
    // The same user again: updated in place, not added.
    Event(1006, u"0Oren");
    // Oren was added with digit 3 and now comes with 0. The match is on the name without the
    // digit, so the entry changes colour and the count stays at five.
    EXPECT_EQ(FindLine(chat->userList, u"Oren")->colour, o.chatColorName);
    EXPECT_EQ(chat->userList->Lines().size(), 5u);
    // Removal takes the bare name, without a status digit.
    Event(1007, u"Kai");
    EXPECT_EQ(FindLine(chat->userList, u"Kai"), nullptr);
    Event(3, u"Mute", u"");  // a leaving line, and the user goes from the list
    EXPECT_EQ(FindLine(chat->userList, u"Mute"), nullptr);
    EXPECT_EQ(Newest(chat->messagePane), ChatTextWith(23, u"Mute", u""));
    // Clearing the list also puts the header back to its text for no conference.
    Event(1008);
    EXPECT_TRUE(chat->userList->Lines().empty());
    EXPECT_EQ(Newest(chat->conferenceHeader), ChatText(1));
}

// Follows how an event becomes a line in the message pane: which text it takes, which colours it
// gets, and which part of it is drawn in the second colour.
TEST_F(ChatWorld, EventLinesAndUnknownEvents) {
    ChatGump* chat = OpenChat(u"Tessa");
    ASSERT_NE(chat, nullptr);
    const OptionValues& o = Options();
    Event(12, u"Oren", u"Lobby");
    // The event number is not the text number: event 12 is worded by chat text 32, with both
    // arguments filled in.
    EXPECT_EQ(Newest(chat->messagePane), ChatTextWith(32, u"Oren", u"Lobby"));
    EXPECT_EQ(chat->messagePane->Lines().back().colour, o.chatColorSystemMessage);
    Event(777, u"x", u"y");
    // An unknown event still adds a line when a window is open, in the ordinary text colours.
    EXPECT_EQ(Newest(chat->messagePane), u"Error");
    EXPECT_EQ(chat->messagePane->Lines().back().colour, o.chatColorText);
    EXPECT_EQ(chat->messagePane->Lines().back().secondColour, o.chatColorName);
    Event(1009, u"Lobby");
    // Entering a conference changes two places, the header and the message pane.
    EXPECT_EQ(Newest(chat->conferenceHeader), u"Lobby");
    EXPECT_EQ(Newest(chat->messagePane), u"You are now in the conference Lobby.");

    // A user's line: the status digit's colours, the player's own name the self colours, the
    // name as the range drawn in the name colour.
    const struct {
        std::u16string who;
        int32_t text, name;
    } lines[] = {
        {u"1Oren", o.chatColorOpsText, o.chatColorOpsName},
        {u"2Kai", o.chatColorMutedText, o.chatColorMutedName},
        {u"0Wren", o.chatColorText, o.chatColorName},
        {u"0Tessa", o.chatColorSelfText, o.chatColorSelfName},
    };
    for (const auto& c : lines) {
        Event(37, c.who, u"hello");
        const ChatLine& l = chat->messagePane->Lines().back();
        const std::u16string name = c.who.substr(1);
        EXPECT_EQ(l.text, name + u": hello");
        EXPECT_EQ(l.colour, c.text);
        EXPECT_EQ(l.secondColour, c.name);
        EXPECT_EQ(l.first, 0);
        // The range includes its last character. "Oren: hello" has its name at 0 to 3, so the
        // colon is already in the text colour.
        EXPECT_EQ(l.last, int32_t(name.size()) - 1);
        // The language tag stays with the line, since a later click on it needs to know whether to
        // ask for a translation.
        EXPECT_STREQ(l.tag, "enu");
    }
    // A chat text line uses its kind's colours.
    const std::vector<uint8_t> text = Wire(0xB3).chars("enu").u8(0).u16(5).wide(u"system").done();
    ChatHandleText(text.data());
    EXPECT_EQ(Newest(chat->messagePane), u"system");
    EXPECT_EQ(chat->messagePane->Lines().back().colour, o.chatColorSystemMessage);
}

// Each conference is a pair of its name and the command text its menu entry stands for. Flag "0"
// ends that text in "$", which sends it at once; flag "1" ends it in a space, so the password can
// still be typed after it.
TEST_F(ChatWorld, ARepeatedConferenceKeepsOneEntryWithTheLatestPasswordFlag) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    Event(1000, u"Lobby", u"0");
    Event(1000, u"Guild", u"1");
    Event(1000, u"Lobby", u"1");
    // Join entry, Lobby and Guild: the second Lobby message changed the entry it found and added
    // none.
    ASSERT_EQ(chat->conferences.size(), 3u);
    EXPECT_EQ(chat->conferences[1].first, u"Lobby");
    EXPECT_EQ(chat->conferences[1].second, ChatText(65) + u"\"Lobby\" ");
    Event(1000, u"Lobby", u"0");
    EXPECT_EQ(chat->conferences.size(), 3u);
    EXPECT_EQ(chat->conferences[1].second, ChatText(65) + u"\"Lobby\"$");
    Event(1001, u"Lobby");
    ASSERT_EQ(chat->conferences.size(), 2u);
    // Guild moves up to index 1 when Lobby goes, so an index does not stay valid across a removal.
    EXPECT_EQ(chat->conferences[1].first, u"Guild");
    // The first entry (join) never goes.
    Event(1001, ChatText(0));
    EXPECT_EQ(chat->conferences.size(), 2u);
}

// First the matcher alone, on a table with changed words, then whole lines typed into the window
// with the fixture's table.
TEST_F(ChatWorld, TypedLinesGoOutWithTheirCommandLetter) {
    // Words of its own for the last four, so no earlier word shadows them.
    mkdata::LanguageSectionData data;
    for (const mkdata::LanguageSectionData& d : mkdata::LanguageSectionTable())
        if (d.name == "chat") data = d;
    // A copy is edited here, so the shared table stays as it is for the other tests.
    data.strings[90] = u"#all ";
    data.strings[91] = u"#none ";
    data.strings[92] = u"#zz ";
    data.strings[93] = u"#yy ";
    const std::vector<uint8_t> bytes = mkdata::BuildLanguageSection(data);
    LanguageSection words;
    ASSERT_TRUE(words.loadFromImage(bytes.data(), bytes.size(), "chat.enu", "chat"));
    // The chat system now reads a local object. It must be pointed back at `section` before this
    // test body ends and `words` is destroyed.
    UseChatSection(&words);
    // A command word is matched without regard to case and is cut from the text, together with the
    // space after it. Text that matches no command goes out whole under 'a'. The space after a
    // slash letter may be missing, so "/bx" gives b and "x". "#none z" keeps its word because text
    // 91 does not lead to a command here.
    const struct {
        std::u16string typed;
        char16_t letter;
        std::u16string text;
    } cases[] = {
        {u"hello", u'a', u"hello"},
        {u"/b Oren hi", u'b', u"Oren hi"},
        {u"/B loud", u'b', u"loud"},
        {u"/e", u'e', u""},
        {u"/z last", u'z', u"last"},
        {u"/bx", u'b', u"x"},
        {u"#ALL x", u'A', u"x"},
        {u"#zz y", u'z', u"y"},
        {u"#yy", u'z', u""},
        {u"#none z", u'a', u"#none z"},
        {u"", u'a', u""},
    };
    for (const auto& c : cases) {
        const ChatCommandLine m = MatchChatCommand(c.typed);
        EXPECT_EQ(m.letter, c.letter) << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(m.text, c.text) << std::string(c.typed.begin(), c.typed.end());
    }
    UseChatSection(&section);

    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    // Keys reach the input box only as typed text, so it gets the focus first.
    chat->FocusInput();
    TypeInto(chat, u"hello");
    chat->HandleKey(13);
    TypeInto(chat, u"/b Oren psst");
    chat->HandleKey(13);
    // The letter goes in front of the text with no space between them: "/b Oren psst" becomes
    // "bOren psst".
    EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"ahello", u"bOren psst"}));
    EXPECT_EQ(Newest(chat->inputBox), u"");
    // Sent lines leave the input: one empty line in the input colour waits for the next.
    ASSERT_EQ(chat->inputBox->Lines().size(), 1u);
    EXPECT_EQ(chat->inputBox->Lines().back().colour, Options().chatColorInput);
    // A command chosen from a menu and sent at once ("$") leaves it empty as well.
    chat->inputBox->SetNewestText(u"/c Lobby$");
    // The "$" is a mark to send at once and does not go out with the text.
    EXPECT_EQ(Commands().back(), u"cLobby");
    ASSERT_EQ(chat->inputBox->Lines().size(), 1u);
    EXPECT_EQ(Newest(chat->inputBox), u"");
}

// The leave command is sent by the window's destruction, so every way of closing it sends the line
// once, provided the player is in the world.
TEST_F(ChatWorld, ClosingInTheWorldSendsOneLeaveLine) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    delete chat;
    EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"X"}));
    EXPECT_EQ(ChatGump::Instance(), nullptr);
    // Out of the world nothing goes.
    OpenChat();
    CApp::session().inWorld = false;
    // Event 1004 is the server closing the chat. The command count stays at one, the "X" of the
    // first window.
    Event(1004);
    EXPECT_EQ(ChatGump::Instance(), nullptr);
    EXPECT_EQ(Commands().size(), 1u);
}

// Goes through both kinds of entry in the conference menu: the join entry, which needs a dialog,
// and a listed conference, which carries its finished command.
TEST_F(ChatWorld, ConferenceMenuJoinsThroughTheDialog) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    Event(1000, u"Lobby", u"0");
    chat->ToggleMenu(0);
    ASSERT_NE(chat->menus[0], nullptr);
    EXPECT_TRUE(chat->menus[0]->visible);
    // The join entry: a dialog asking for a name and a password.
    chat->ItemActivated(ChatText(0), chat->menus[0]);
    EXPECT_FALSE(chat->menus[0]->visible);
    auto* dialog = qxtest::WindowAs<ChatDialog>(CGumpManager::FindGumpByName("ChatDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->number, -1);
    // The join dialog has two inputs, while a dialog with a single question leaves the second one
    // null.
    ASSERT_NE(dialog->inputs[1], nullptr);
    for (char16_t c : std::u16string(u"Guild")) dialog->HandleKey(c);
    // A click below the first input moves to the second.
    dialog->OnLButtonDown(5, dialog->inputs[1]->y + 2);
    for (char16_t c : std::u16string(u"pw")) dialog->HandleKey(c);
    // Button 1 accepts the dialog. A password is put in braces right after the name.
    dialog->HandleButtonPress(1);
    EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"cGuild{pw}"}));
    // A conference entry without password is sent as it is chosen.
    chat->ToggleMenu(0);
    chat->ItemActivated(u"Lobby", chat->menus[0]);
    // Lobby was announced with flag "0", so its text ends in "$" and is sent without a stop in the
    // input box.
    EXPECT_EQ(Commands().back(), u"b\"Lobby\"");
}

// A command entry opens a dialog for its argument, and the answer is joined to the command text.
// Whether the result is sent or waits in the input box depends on the entry.
TEST_F(ChatWorld, CommandMenuAsksThenFillsTheInput) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chat->commands.size(), size_t(ChatGump::kCommandCount));
    chat->ToggleMenu(1);
    // The third entry (chat texts 5 and 84): its prompt counts the two entries before it.
    chat->ItemActivated(ChatText(5), chat->menus[1]);
    auto* dialog = qxtest::WindowAs<ChatDialog>(CGumpManager::FindGumpByName("ChatDialog"));
    ASSERT_NE(dialog, nullptr);
    // Counted from zero, so the third entry is number 2.
    EXPECT_EQ(dialog->number, 2);
    EXPECT_EQ(Newest(dialog->message), ChatText(98));
    EXPECT_EQ(dialog->inputs[1], nullptr);
    for (char16_t c : std::u16string(u"Oren")) dialog->HandleKey(c);
    dialog->HandleKey(13);  // Enter answers it
    // "/u " (chat text 84), the name and "$": sent at once.
    EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"uOren"}));
    // The first entry waits for more typing instead.
    chat->ToggleMenu(1);
    chat->ItemActivated(ChatText(3), chat->menus[1]);
    dialog = qxtest::WindowAs<ChatDialog>(CGumpManager::FindGumpByName("ChatDialog"));
    for (char16_t c : std::u16string(u"x")) dialog->HandleKey(c);
    dialog->HandleKey(13);
    // The trailing space leaves room for the rest of the line, and the command count of one shows
    // that nothing was sent.
    EXPECT_EQ(Newest(chat->inputBox), ChatText(68) + u"x ");
    EXPECT_EQ(Commands().size(), 1u);
    // Cancelled: nothing changes.
    chat->ToggleMenu(1);
    chat->ItemActivated(ChatText(4), chat->menus[1]);
    dialog = qxtest::WindowAs<ChatDialog>(CGumpManager::FindGumpByName("ChatDialog"));
    // Releasing the right button on the dialog cancels it; the input keeps the text of the earlier
    // answer.
    dialog->OnRButtonUp(1, 1);
    EXPECT_EQ(Newest(chat->inputBox), ChatText(68) + u"x ");
}

// The first click on a user starts a line with the command text, the name and a space. With text
// already in the input, a second click adds only the name at the end: "Oren " becomes "Oren Kai"
// after the command.
TEST_F(ChatWorld, AUserClickAddressesTheUser) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    Event(1006, u"0Oren");
    chat->ItemActivated(u"Oren", chat->userList);
    EXPECT_EQ(Newest(chat->inputBox), ChatText(68) + u"Oren ");
    EXPECT_EQ(CGumpManager::GetFocusGump(), chat);
    chat->ItemActivated(u"Kai", chat->userList);
    EXPECT_EQ(Newest(chat->inputBox), ChatText(68) + u"Oren Kai");
}

// Without a window the button sends an open request with an empty name; with one it brings the
// window back and sends nothing.
TEST_F(ChatWorld, TheChatButtonRaisesTheWindowOrAsksTheServer) {
    ButtonCallbacks::OpenChat(nullptr);
    const auto opens = server.WithId(0xB5);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(chattest::SentWide(opens[0], 2), u"");
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    chat->MinimizeToIcon();
    ButtonCallbacks::OpenChat(nullptr);
    EXPECT_FALSE(chat->minimized);
    EXPECT_EQ(server.WithId(0xB5).size(), 1u) << "an open window is not asked for again";
}

// Event 39 sets the mark only while the window is an icon. Restoring clears the mark and brings
// back the full size, which the icon state must therefore not lose.
TEST_F(ChatWorld, MinimisedWindowShowsTheNewMessageMark) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    Event(39);
    EXPECT_FALSE(chat->newMessageMark);
    chat->MinimizeToIcon();
    EXPECT_TRUE(chat->minimized);
    Event(39);
    EXPECT_TRUE(chat->newMessageMark);
    chat->RestoreFromIcon();
    EXPECT_FALSE(chat->newMessageMark);
    EXPECT_EQ(chat->width, 640);
    EXPECT_EQ(chat->height, 480);
}

// The last argument of Resize picks the corner being dragged: 1 moves the split inside a window of
// fixed size, 0 changes the window itself.
TEST_F(ChatWorld, ResizingKeepsTheMessageAreaRules) {
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    // A fresh window gives 200 of its width to the user list and 120 of its height to the input.
    EXPECT_EQ(chat->MessageWidth(), 640 - 200);
    EXPECT_EQ(chat->MessageHeight(), 480 - 120);
    // The message area's corner: the list and the input give way.
    chat->Resize(300 + 5, 200 + 4, 1);
    EXPECT_EQ(chat->MessageWidth(), 300);
    EXPECT_EQ(chat->MessageHeight(), 200);
    EXPECT_EQ(chat->listWidth, 340);
    EXPECT_EQ(chat->inputHeight, 280);
    // The window's corner: the list and the input keep their sizes.
    chat->Resize(500, 400, 0);
    EXPECT_EQ(chat->width, 500);
    EXPECT_EQ(chat->listWidth, 340);
    // The wide list leaves only 160 of the 500 for messages, so the lower limits matter here.
    EXPECT_GE(chat->MessageWidth(), ChatGump::kMinMessageWidth);
    EXPECT_GE(chat->MessageHeight(), ChatGump::kMinMessageHeight);
}

TEST_F(ChatWorld, SavedGeometryReopensMinimised) {
    // Position, size, list width, input height and the icon state, in this order after the first
    // flag. The teardown puts the global layout back to its defaults, or the next test would open
    // an icon.
    ChatSavedLayout() = ChatSavedGeometry{true, 20, 30, 500, 400, 150, 100, true};
    ChatGump* chat = OpenChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->minimized);
    // The saved size belongs to the restored window, so it can be checked only after leaving the
    // icon state.
    chat->RestoreFromIcon();
    EXPECT_EQ(chat->x, 20);
    EXPECT_EQ(chat->y, 30);
    EXPECT_EQ(chat->width, 500);
    EXPECT_EQ(chat->listWidth, 150);
    EXPECT_EQ(chat->inputHeight, 100);
}

TEST_F(ChatWorld, LinesInAnotherLanguageAreTranslatedAutomaticallyOrByAClick) {
    chattest::TranslationStandBy translation;
    ChatGump* chat = OpenChat(u"Tessa");
    ASSERT_NE(chat, nullptr);
    // ChatEventBytes writes "enu" into each message, so a French line is put together by hand.
    const auto french = [](const std::u16string& who, const std::u16string& text) {
        const std::vector<uint8_t> m = Wire(0xB2).u16(37).chars("fra").u8(0).wide(who).wide(text).done();
        ChatHandleEvent(m.data());
    };
    // Automatic translation is on by default, as for speech: only the translation will show.
    ASSERT_EQ(Options().translationServerAutomatic, 1);
    const size_t shown = chat->messagePane->Lines().size();
    french(u"0Luc", u"bonjour");
    EXPECT_EQ(translation.Requests(), 1u);
    // The line count has not moved: the original is held back while its translation is under way.
    EXPECT_EQ(chat->messagePane->Lines().size(), shown);

    // Off: the line shows as it came, and a click on it asks for its translation.
    Options().translationServerAutomatic = 0;
    french(u"0Luc", u"salut");
    ASSERT_EQ(Newest(chat->messagePane), u"Luc: salut");
    // Still the one request from before; showing the line sent nothing.
    EXPECT_EQ(translation.Requests(), 1u);
    ChatTextBox* pane = chat->messagePane;
    const int32_t lineY = pane->height - 4;  // the newest line lies at the bottom
    ASSERT_EQ(pane->LineAt(lineY), int32_t(pane->Lines().size()) - 1);
    pane->OnLButtonDown(10, lineY);
    // A click is a press and a release, both on the same line.
    pane->OnLButtonUp(10, lineY);
    EXPECT_EQ(translation.Requests(), 2u) << "the clicked line went for translation";
    // A line in the user's own language is not sent.
    Event(37, u"0Wren", u"hello");
    // The new line has pushed the French one up, so the same height now hits the "enu" line.
    pane->OnLButtonDown(10, lineY);
    pane->OnLButtonUp(10, lineY);
    EXPECT_EQ(translation.Requests(), 2u);
    Options().translationServerAutomatic = 1;
}

}  // namespace
