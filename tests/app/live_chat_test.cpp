// The chat system and the GM call tools as the running client plays them: the whole program on a
// generated install (SDL's dummy video driver) against the loopback test shard, input through
// the window procedure. The spoken word "chatsys" makes the shard ask for a chat name; the name
// typed into the dialog goes out as the open request, and the chat window opens with the
// shard's conference and users. A line typed into it goes out as conference talk and comes back
// into the message pane, and the input is empty again for the next line; resting the pointer on
// the minimise and close buttons names each; closing the window tells the shard once. The
// spoken word "gmcall" hands out a call: the call window shows it, and its right-press menu
// finds the player, resolves the call and escalates the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "chat/chat_system.h"
#include "chat/gm_call.h"
#include "core/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/html_box.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_chat.h"
#include "testshard/shard_world.h"
#include "window_look.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);

void Say(const char* text) {
    qxtest::Type(text);
    qxtest::PostKey(qxp::VK_RETURN, u'\r');
}

Point Middle(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

std::u16string ShownTooltip() {
    const CWideString& text = gumpdraw::ShownTooltipText();
    return text.GetText() ? std::u16string(text.GetText()) : std::u16string();
}

// A point on a menu's row (rows of 18 pixels from y 2; `separators` above it of 6).
Point MenuRow(CMenuGump* menu, int32_t row, int32_t separators = 0) {
    return qxtest::ScreenPointOfGump(
        menu, 10, 2 + (row - separators) * CMenuGump::kRowHeight + separators * CMenuGump::kSeparatorHeight + 9);
}

struct Seen {
    bool timedOut = false;
    bool dialogShown = false;
    std::u16string dialogOkTip, dialogCancelTip;
    std::u16string chatName;
    bool inputHadTheKeyboard = false;  // the window took the keys as it opened, before any click
    size_t users = 0;
    std::u16string conference;
    std::u16string echoed;
    // The input box after each sent line: its lines and the newest one's text.
    std::vector<size_t> inputLinesAfterSend;
    std::vector<std::u16string> inputTextAfterSend;
    std::u16string echoedAgain;
    std::u16string minimizeTip, closeTip;
    qxtest::WindowLook look;
    bool cornerOnScreen = false;
    bool chatClosed = false;
    bool callShown = false;
    std::u16string callText;
    bool callClosedByResolution = false;
    bool escalateShown = false;
    bool callClosedByEscalation = false;
};

class LiveChat : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.stillTown = true;
        StartShard(options, 90000);
    }

    std::vector<std::string> Notes(uint8_t id) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game) out.push_back(m.note);
        return out;
    }
    size_t NotesWith(const std::string& text) const {
        size_t n = 0;
        for (const auto& m : shard->Log())
            if (m.game && m.note.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(LiveChat, ChatWindowAndGMCallTools) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    const qxtest::TextRecording recording;
    // A step that acts at once on what the last one left, and fails when it is not there.
    auto then = [&](const char* name, std::function<bool()> act) {
        s.Step(name, qxtest::Now(), [&s, name, act] {
            if (!act()) s.Fail(std::string("the client was elsewhere than at ") + name);
        });
    };
    auto rootRow = [](int32_t row) {
        if (CMenuGump::Root() == nullptr) return false;
        qxtest::Click(MenuRow(CMenuGump::Root(), row));
        return true;
    };
    auto submenuRow = [](int32_t row, int32_t separators) {
        CMenuGump* root = CMenuGump::Root();
        if (root == nullptr || root->OpenSubmenu() == nullptr) return false;
        qxtest::Click(MenuRow(root->OpenSubmenu(), row, separators));
        return true;
    };
    auto shardNoted = [&](const char* what) {
        return qxtest::Network(std::string("a shard note with \"") + what + "\"",
                               [this, what] { return NotesWith(what) != 0; });
    };
    auto escalation = [] {
        CGump* g = CGumpManager::FindGumpByName("EscalateGump");
        return g != nullptr && g->IsEscalateGump() ? g : nullptr;
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld());
    s.Step("say the chat word", qxtest::Passes(4), [] { Say(testshard::kChatWord); });
    s.Step(
        "the name dialog",
        qxtest::Network("the chat's name dialog", [] { return CGumpManager::FindGumpByName("ChatDialog") != nullptr; }),
        [&] {
            seen.dialogShown = CGumpManager::GetFocusGump() == CGumpManager::FindGumpByName("ChatDialog");
            auto* dialog = qxtest::WindowAs<ChatDialog>(CGumpManager::FindGumpByName("ChatDialog"));
            if (dialog == nullptr) return s.Fail("the name dialog went");
            qxp::TranslateMouseMove(Middle(dialog->okButton).x, Middle(dialog->okButton).y);
        });
    // The dialog's answers are a bare square and a cross: resting on each names it.
    s.Step("the dialog's OK tooltip",
           qxtest::Wait{"the OK button's tooltip, or a hundred frames",
                        [](const qxtest::StepClock& clock) { return !ShownTooltip().empty() || clock.frames > 100; }},
           [&] {
               seen.dialogOkTip = ShownTooltip();
               auto* dialog = qxtest::WindowAs<ChatDialog>(CGumpManager::FindGumpByName("ChatDialog"));
               if (dialog == nullptr) return s.Fail("the name dialog went");
               qxp::TranslateMouseMove(Middle(dialog->cancelButton).x, Middle(dialog->cancelButton).y);
           });
    s.Step("the dialog's Cancel tooltip",
           qxtest::Wait{"the Cancel button's tooltip, or a hundred frames",
                        [&](const qxtest::StepClock& clock) {
                            const std::u16string shown = ShownTooltip();
                            return (!shown.empty() && shown != seen.dialogOkTip) || clock.frames > 100;
                        }},
           [&] {
               seen.dialogCancelTip = ShownTooltip();
               qxp::TranslateMouseMove(600, 400);
               // The name goes into the dialog's input through the keys.
               Say("Tessa");
           });
    // Shot once the window has taken its place (below the menu bar), and only the part of it on
    // the screen.
    s.Step("the chat window",
           qxtest::Network("the chat window placed, with two users and two conferences",
                           [] {
                               ChatGump* chat = ChatGump::Instance();
                               return chat != nullptr && chat->placementChecked &&
                                      chat->userList->Lines().size() >= 2 && chat->conferences.size() >= 2;
                           }),
           [&] {
               ChatGump* chat = ChatGump::Instance();
               seen.chatName = chat->chatName;
               seen.users = chat->userList->Lines().size();
               seen.conference = chat->conferenceHeader->Lines().back().text;
           });
    s.Step("the look", qxtest::Passes(3), [&] {
        ChatGump* chat = ChatGump::Instance();
        if (chat == nullptr) return s.Fail("the chat window went");
        const qxtest::PresentedFrame& f = qxtest::LastPresented();
        seen.look = qxtest::LookAt(chat, qxtest::Frame{f.width, f.height, f.pixels});
        // The window is wider and taller than the room it opens in and runs past the screen's
        // right and bottom edges; its top left corner lies on the screen.
        int32_t sx = 0, sy = 0;
        chat->GumpToScreenCoords(sx, sy);
        seen.cornerOnScreen = sx >= 0 && sy >= 0 && sx < f.width && sy < f.height;
    });
    then("the chat's input", [&] {
        if (ChatGump::Instance() == nullptr) return false;
        seen.inputHadTheKeyboard = CGumpManager::GetFocusGump() == ChatGump::Instance();
        if (!seen.inputHadTheKeyboard) qxtest::Click(Middle(ChatGump::Instance()->inputBox));
        return true;
    });
    then("a line typed", [] {
        if (CGumpManager::GetFocusGump() != ChatGump::Instance()) return false;
        Say("hello");
        return true;
    });
    s.Step("the echo",
           qxtest::Network("the line's echo",
                           [&] {
                               ChatGump* chat = ChatGump::Instance();
                               if (chat == nullptr) {
                                   s.Fail("the chat window went");
                                   return false;
                               }
                               return chat->messagePane->Lines().back().text.find(u"hello") != std::u16string::npos;
                           }),
           [&] {
               ChatGump* chat = ChatGump::Instance();
               seen.echoed = chat->messagePane->Lines().back().text;
               seen.inputLinesAfterSend.push_back(chat->inputBox->Lines().size());
               seen.inputTextAfterSend.push_back(chat->inputBox->GetNewestText());
           });
    then("a second line typed", [] {
        if (CGumpManager::GetFocusGump() != ChatGump::Instance()) return false;
        Say("again");
        return true;
    });
    s.Step("the second echo",
           qxtest::Network("the second line's echo",
                           [&] {
                               ChatGump* chat = ChatGump::Instance();
                               if (chat == nullptr) {
                                   s.Fail("the chat window went");
                                   return false;
                               }
                               return chat->messagePane->Lines().back().text.find(u"again") != std::u16string::npos;
                           }),
           [&] {
               ChatGump* chat = ChatGump::Instance();
               seen.echoedAgain = chat->messagePane->Lines().back().text;
               seen.inputLinesAfterSend.push_back(chat->inputBox->Lines().size());
               seen.inputTextAfterSend.push_back(chat->inputBox->GetNewestText());
               // The pointer rests on the minimise button, then on the close button beside it.
               qxp::TranslateMouseMove(Middle(chat->minimizeButton).x, Middle(chat->minimizeButton).y);
           });
    // Fifty-millisecond passes: a hundred frames are five seconds of resting.
    s.Step("the minimise button's tooltip",
           qxtest::Wait{"the minimise button's tooltip, or a hundred frames",
                        [](const qxtest::StepClock& clock) { return !ShownTooltip().empty() || clock.frames > 100; }},
           [&] {
               seen.minimizeTip = ShownTooltip();
               ChatGump* chat = ChatGump::Instance();
               if (chat == nullptr) return s.Fail("the chat window went");
               qxp::TranslateMouseMove(Middle(chat->closeButton).x, Middle(chat->closeButton).y);
           });
    s.Step("the close button's tooltip",
           qxtest::Wait{"the close button's tooltip, or a hundred frames",
                        [&](const qxtest::StepClock& clock) {
                            const std::u16string shown = ShownTooltip();
                            return (!shown.empty() && shown != seen.minimizeTip) || clock.frames > 100;
                        }},
           [&] { seen.closeTip = ShownTooltip(); });
    then("the chat's close button", [] {
        if (ChatGump::Instance() == nullptr) return false;
        qxtest::Click(Middle(ChatGump::Instance()->closeButton));
        return true;
    });
    s.Step("the chat closed",
           qxtest::Network("the chat window gone and the shard's leave note",
                           [this] { return ChatGump::Instance() == nullptr && NotesWith("chat X") != 0; }),
           [&] { seen.chatClosed = true; });
    s.Step("say the call word", qxtest::Now(), [] { Say(testshard::kGMCallWord); });
    s.Step("the call", qxtest::Network("the call's window", [] { return GMCallWindow() != nullptr; }), [&] {
        seen.callShown = true;
        for (const auto& run : GMCallWindow()->document->runs) seen.callText += run->text;
    });
    then("the call's menu", [] {
        if (GMCallWindow() == nullptr) return false;
        qxtest::RightClick(Middle(GMCallWindow()));
        return true;
    });
    then("the menu's player row", [=] { return rootRow(0); });
    then("the find row", [=] { return submenuRow(0, 0); });
    s.Step("the find", shardNoted("says '=go #"));
    then("the call's menu again", [] {
        if (GMCallWindow() == nullptr || CMenuGump::Root() != nullptr) return false;
        qxtest::RightClick(Middle(GMCallWindow()));
        return true;
    });
    then("the menu's done row", [=] { return rootRow(1); });
    then("the resolution row", [=] { return submenuRow(2, 0); });  // "&Stuck In Map": code 2
    s.Step("the resolution", shardNoted("gm 219"), [&] { seen.callClosedByResolution = GMCallWindow() == nullptr; });
    s.Step("say the call word again", qxtest::Now(), [] { Say(testshard::kGMCallWord); });
    s.Step("the second call", qxtest::Network("the call's window", [] { return GMCallWindow() != nullptr; }));
    s.Step("the second call's menu", qxtest::Now(), [] { qxtest::RightClick(Middle(GMCallWindow())); });
    then("the second menu's done row", [=] { return rootRow(1); });
    then("the escalate row", [=] { return submenuRow(14, 1); });
    then("the escalation's text", [&] {
        if (escalation() == nullptr) return false;
        seen.escalateShown = true;
        qxtest::Type("need a gm");
        return true;
    });
    then("the escalation's send button", [=] {
        CGump* g = escalation();
        if (g == nullptr) return false;
        CGump* send = nullptr;
        for (CGump* c = g->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump() && qxtest::WindowAs<CButtonGump>(c)->parameter == 21) send = c;
        if (send == nullptr) return false;
        qxtest::Click(Middle(send));
        return true;
    });
    s.Step("the escalation", shardNoted("gm 239"), [&] { seen.callClosedByEscalation = GMCallWindow() == nullptr; });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_FALSE(s.failed()) << "the step that found the client elsewhere: " << s.Where();
    EXPECT_TRUE(seen.dialogShown) << "the name dialog takes the keys";
    EXPECT_EQ(seen.dialogOkTip, u"OK");
    EXPECT_EQ(seen.dialogCancelTip, u"Cancel");
    const auto opens = Notes(0xB5);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0], "chat open 'Tessa'");
    EXPECT_EQ(seen.chatName, u"Tessa");
    EXPECT_TRUE(seen.inputHadTheKeyboard) << "a line typed at once goes to the chat, not out aloud";
    EXPECT_EQ(seen.users, 2u);
    EXPECT_EQ(seen.conference, u"Lobby");
    EXPECT_EQ(seen.echoed, u"Tessa: hello");
    EXPECT_EQ(seen.echoedAgain, u"Tessa: again");
    // A sent line leaves the input: one empty line waits for the next, whatever went before.
    EXPECT_EQ(seen.inputLinesAfterSend, (std::vector<size_t>{1, 1}));
    EXPECT_EQ(seen.inputTextAfterSend, (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(Notes(0xB3), (std::vector<std::string>{"chat a 'hello'", "chat a 'again'", "chat X ''"}));
    // The two buttons side by side at the top right say which one minimises.
    EXPECT_NE(seen.minimizeTip.find(u"Minimize"), std::u16string::npos);
    EXPECT_NE(seen.closeTip.find(u"Close"), std::u16string::npos);
    EXPECT_TRUE(seen.chatClosed);

    EXPECT_TRUE(seen.callShown);
    EXPECT_NE(seen.callText.find(u"Customer: Wren 77 (12)"), std::u16string::npos);
    EXPECT_NE(seen.callText.find(u"Call Time: 1h 2m 5s"), std::u16string::npos);
    EXPECT_NE(seen.callText.find(u"[GEN] I am stuck & need <help>"), std::u16string::npos)
        << std::string(seen.callText.begin(), seen.callText.end());
    EXPECT_EQ(NotesWith("says '=go #77'"), 1u);
    const std::string self = "=fl #" + std::to_string(TesterShard().playerSerial);
    EXPECT_EQ(NotesWith("says '" + self + "'"), 1u);
    EXPECT_EQ(NotesWith("gm 107 'vislist 0'"), 1u);
    EXPECT_EQ(NotesWith("gm 219 '2'"), 1u);
    EXPECT_TRUE(seen.callClosedByResolution);
    EXPECT_TRUE(seen.escalateShown);
    EXPECT_EQ(NotesWith("gm 239 '14' 'need a gm'"), 1u);
    EXPECT_TRUE(seen.callClosedByEscalation);

    // The window's look is still being tuned: what it must show, not how.
    EXPECT_TRUE(seen.cornerOnScreen) << "the chat window starts on the screen";
    for (const std::u16string& shown :
         {std::u16string(u"Lobby"), std::u16string(u"Commands"), std::u16string(u"Welcome to the chat."),
          std::u16string(u"You are now in the conference Lobby."), seen.chatName})
        EXPECT_TRUE(qxtest::Shows(seen.look, shown))
            << "the chat window shows \"" << std::string(shown.begin(), shown.end()) << "\"";
    for (const std::string& fault : seen.look.faults) ADD_FAILURE() << fault;
    EXPECT_GT(seen.look.ownPixels, 0u);
    // No world over the window. Its two scroll bars' thumbs reach the frame one column off their
    // pixel blocks (18 pixels each), and the menu bar's lower edge shades ten pixels of the window's
    // top row, so the frame may differ from the blocks in fewer than fifty pixels, no more.
    EXPECT_LT(seen.look.overdrawn, 50u) << "no world over the chat window, here: " << seen.look.overdrawnAt.left << ","
                                        << seen.look.overdrawnAt.top << " to " << seen.look.overdrawnAt.right << ","
                                        << seen.look.overdrawnAt.bottom;
}

}  // namespace
