// A GM chat as the running client plays it: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard and its line service, input through the
// window procedure. After the login the GM chat socket connects to the service; the service
// asks for a chat ("/i"), a click on the box's first button opens the GM chat window, which
// joins; a line typed into it reaches the service as "/m" and comes back into the pane as typed; the
// service ends the session ("/e"), the window closes with the notice and says goodbye.
//
// With no service where "login.cfg" says it is, the player is told so once, with a system line,
// and saying "gmchat" then brings nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "chat/messenger_gump.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "graphics/text_record.h"
#include "gumps/bark_gump.h"
#include "platform/sockets.h"
#include "support/journal_lines.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "text_layout_check.h"
#include "window_look.h"
#include "world/object_manager.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);

CGump* FrontNamed(const char* tag) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == tag) return g;
    return nullptr;
}

ScreenRect ScreenRectOf(CGump* g) {
    int32_t x = 0, y = 0;
    g->GumpToScreenCoords(x, y);
    return ScreenRect{x, y, x + g->width, y + g->height};
}

std::u16string ShownTooltip() {
    const CWideString& text = gumpdraw::ShownTooltipText();
    return text.GetText() ? std::u16string(text.GetText()) : std::u16string();
}

struct Seen {
    bool timedOut = false;
    std::u16string minimizeTip, closeTip;
    bool boxShown = false;
    // The invitation as it was shown: its place, its answer button's and its lines of text.
    ScreenRect box{}, yes{};
    std::vector<qxtest::ShownText> boxTexts;
    std::vector<qxtest::TextFault> boxFaults;
    bool windowOpened = false;
    bool noticeShown = false;
    bool windowClosed = false;
    std::u16string echoed;
    std::vector<std::u16string> inputAfterSending;
    qxtest::WindowLook look;
    bool paneOnScreen = false;
};

class LiveGMChat : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        textrec::Start();
        testshard::ShardOptions o = TesterShard();
        o.messenger = true;
        o.stillTown = true;
        StartShard(o, 90000);
        if (HasFatalFailure()) return;
        // The local-only directive points the client at the service's port of this run.
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        login += "MessengerPort=" + std::to_string(shard->messenger()->port()) + "\r\n";
        install.write("login.cfg", login);
    }

    void TearDown() override {
        textrec::Stop();
        ClientOnShard::TearDown();
    }

    bool ServiceGot(const std::string& line) const {
        const std::vector<std::string> lines = shard->messenger()->Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::Scenario s;
        // A wait for the program itself that does not come within its passes fails the run; what
        // the service on the shard's thread says is awaited for as long as the run may last.
        auto late = [&](int passes, const char* what) {
            if (s.passesInStep() > passes) s.Fail(std::string("no ") + what);
            return false;
        };
        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world",
               qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
        s.Step("the socket",
               qxtest::Network("the chat socket connected to the service",
                               [this] { return IsGMChatSocketConnected() && shard->messenger()->clients() != 0; }),
               // The payload starts at the line's fifth character.
               [this] { shard->messenger()->Send(testshard::ShardMessenger::kInvite); });
        s.Step("the invitation",
               qxtest::Network("the invitation's box", [] { return FrontNamed("MessengerConfirm") != nullptr; }),
               [&] { seen.boxShown = true; });
        s.Step("accept", qxtest::Passes(3), [&] {  // drawn where the mouse finds it
            auto* box = qxtest::WindowAs<CMessengerConfirmGump>(FrontNamed("MessengerConfirm"));
            CButtonGump* yes = box != nullptr ? box->button(kMessengerAnswer) : nullptr;
            if (yes == nullptr) return s.Fail("no answer button on the invitation");
            const qxtest::PresentedFrame& shown = qxtest::LastPresented();
            const qxtest::Frame frame{shown.width, shown.height, shown.pixels};
            seen.box = ScreenRectOf(box);
            seen.yes = ScreenRectOf(yes);
            seen.boxTexts = qxtest::ShownTexts(box, frame);
            seen.boxFaults = qxtest::CheckWindowTexts(box, frame);
            qxtest::Click(qxtest::CentreOf(yes));
        });
        s.Step("the chat window", qxtest::Network("the chat window and the service's join line", [&] {
                   if (CGMChatGump::Instance() == nullptr) return late(200, "chat window");
                   seen.windowOpened = true;
                   return ServiceGot("/i 17 Ann");
               }));
        // Accepting gives the window the keyboard: the user types at once, with no click into it.
        s.Step("type a line", qxtest::Passes(3), [] {
            qxtest::Type("hello there");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
        s.Step("the echo",
               qxtest::Network("the service's echo",
                               [&] {
                                   CGMChatGump* chat = CGMChatGump::Instance();
                                   if (chat == nullptr) {
                                       s.Fail("the chat window went");
                                       return false;
                                   }
                                   return chat->messagePane->Lines().size() >= 2;
                               }),
               [&] {
                   seen.echoed = CGMChatGump::Instance()->messagePane->Lines().back().text;
                   for (const auto& line : CGMChatGump::Instance()->inputLine->Lines())
                       seen.inputAfterSending.push_back(line.text);
                   qxp::TranslateMouseMove(600, 400);
               });
        s.Step("the look", qxtest::Passes(4), [&] {
            CGMChatGump* chat = CGMChatGump::Instance();
            if (chat == nullptr) return s.Fail("the chat window went");
            const qxtest::PresentedFrame& f = qxtest::LastPresented();
            seen.look = qxtest::LookAt(chat, qxtest::Frame{f.width, f.height, f.pixels});
            // The window, as tall as this screen, opens below the menu bar, so its bottom edge
            // (and the input line's) lies past the screen's; its message pane must not.
            const qxtest::Point corner = qxtest::ScreenPointOfGump(chat->messagePane, 0, 0);
            seen.paneOnScreen = corner.x >= 0 && corner.y >= 0 && corner.x + chat->messagePane->width <= f.width &&
                                corner.y + chat->messagePane->height <= f.height;
            // The pointer rests on the minimise button, then on the close button beside it.
            qxp::TranslateMouseMove(qxtest::CentreOf(chat->minimizeButton).x, qxtest::CentreOf(chat->minimizeButton).y);
        });
        // Fifty-millisecond passes: a hundred frames are five seconds of resting.
        s.Step(
            "the minimise button's tooltip",
            qxtest::Wait{"the minimise button's tooltip, or a hundred frames",
                         [](const qxtest::StepClock& clock) { return !ShownTooltip().empty() || clock.frames > 100; }},
            [&] {
                seen.minimizeTip = ShownTooltip();
                CGMChatGump* chat = CGMChatGump::Instance();
                if (chat == nullptr) return s.Fail("the chat window went");
                qxp::TranslateMouseMove(qxtest::CentreOf(chat->closeButton).x, qxtest::CentreOf(chat->closeButton).y);
            });
        s.Step("the close button's tooltip",
               qxtest::Wait{"the close button's tooltip, or a hundred frames",
                            [&](const qxtest::StepClock& clock) {
                                const std::u16string shown = ShownTooltip();
                                return (!shown.empty() && shown != seen.minimizeTip) || clock.frames > 100;
                            }},
               [&] {
                   seen.closeTip = ShownTooltip();
                   qxp::TranslateMouseMove(600, 400);
               });
        s.Step("the end", qxtest::Now(), [this] { shard->messenger()->Send(u"/e"); });
        s.Step("the window closed", qxtest::Network("the window closed and the service's goodbye", [&] {
                   if (CGMChatGump::Instance() != nullptr) return false;
                   seen.windowClosed = true;
                   seen.noticeShown = FrontNamed("MessengerNotice") != nullptr;
                   return ServiceGot("/e 17 Ann");
               }));
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        where = s.Where();
        return exitCode;
    }
    // Where the last run stopped.
    std::string where;
};

TEST_F(LiveGMChat, AnInvitedChatJoinsTalksAndEnds) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut) << where;
    EXPECT_EQ(exitCode, 0) << where;
    EXPECT_TRUE(seen.boxShown) << "the service's invitation asks first";
    // The question stands inside its box: clear of the frame's sides and above the buttons, each
    // by the box's margin, and read as one text.
    std::u16string words;
    for (const qxtest::ShownText& t : seen.boxTexts) {
        words += (words.empty() ? u"" : u" ") + t.text;
        const int32_t side = 6, margin = CMessengerGump::kTextMargin;
        EXPECT_GE(t.screen.left, seen.box.left + side + margin) << std::string(t.text.begin(), t.text.end());
        EXPECT_LE(t.screen.right, seen.box.right - side - margin) << std::string(t.text.begin(), t.text.end());
        EXPECT_LE(t.screen.bottom, seen.yes.top - margin) << std::string(t.text.begin(), t.text.end());
        EXPECT_GT(t.screen.top, seen.box.top);
    }
    EXPECT_EQ(words, u"A GM is requesting a chat session.");
    for (const qxtest::TextFault& f : seen.boxFaults) ADD_FAILURE() << qxtest::Describe(f);
    EXPECT_TRUE(seen.windowOpened);
    const std::vector<std::string> lines = shard->messenger()->Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/i 17 Ann"), 1) << "one join line";
    EXPECT_TRUE(ServiceGot("/m 17 Ann hello there"));
    for (const auto& m : shard->Log())
        EXPECT_EQ(m.note.find("says 'hello there'"), std::string::npos) << "words for the GM said aloud: " << m.note;
    // The two buttons side by side at the top right say which one minimises.
    EXPECT_NE(seen.minimizeTip.find(u"Minimize"), std::u16string::npos);
    EXPECT_NE(seen.closeTip.find(u"Close"), std::u16string::npos);
    EXPECT_EQ(seen.echoed, u"hello there") << "the service's echo of the user's line shows as it was typed";
    EXPECT_EQ(seen.inputAfterSending, std::vector<std::u16string>{u""}) << "the input is empty again after a sent line";
    EXPECT_TRUE(seen.windowClosed);
    EXPECT_TRUE(seen.noticeShown) << "the end of the session is told";
    EXPECT_TRUE(ServiceGot("/e 17 Ann")) << "the closing window says goodbye";
    // The window's look is still being tuned: what it must show, not how: the service's welcome
    // and the user's echoed line at the pane's bottom, and no text fault. Not checked here: that
    // no world lies over the window, which draws straight onto the frame with no pixel block that
    // could stand for what it shows.
    EXPECT_TRUE(seen.paneOnScreen) << "the message pane lies wholly on the screen";
    for (const char16_t* shown : {u"Welcome to Tessaly GM chat!", u"hello there"})
        EXPECT_TRUE(qxtest::Shows(seen.look, shown))
            << "the chat window shows \"" << std::string(shown, shown + std::char_traits<char16_t>::length(shown))
            << "\"";
    for (const std::string& fault : seen.look.faults) ADD_FAILURE() << fault;
}

// A system line as the last presented frame shows it: a speech label of its own, its words
// (wrapped over as many lines as it takes) in the frame.
bool SystemLineShown(const char* text) {
    const qxtest::PresentedFrame& f = qxtest::LastPresented();
    if (f.empty()) return false;
    const qxtest::Frame frame{f.width, f.height, f.pixels};
    const std::u16string wanted(text, text + std::char_traits<char>::length(text));
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!g->IsBarkGump() || !g->visible) continue;
        std::u16string words;
        bool inFrame = true;
        for (const qxtest::ShownText& t : qxtest::ShownTexts(g, frame)) {
            words += (words.empty() ? u"" : u" ") + t.text;
            inFrame = inFrame && t.screen.left >= 0 && t.screen.top >= 0 && t.screen.right <= frame.width &&
                      t.screen.bottom <= frame.height;
        }
        if (words == wanted && inFrame) return true;
    }
    return false;
}

class LiveGMChatUnreachable : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.stillTown = true;  // no messenger service
        // The login completion comes a segment after the confirmation, long enough after it that
        // the refused first try is known before: the line must wait for the world screen, whose
        // switch closes every text shown before it.
        o.completionPauseMs = 300;
        StartShard(o, 90000);
        if (HasFatalFailure()) return;
        // A port that was free a moment ago and that nothing listens on now.
        uint16_t port = 0;
        const qxp::SocketHandle probe = qxp::TcpListen(0x7F000001u, 0, &port);
        ASSERT_NE(probe, qxp::kInvalidSocket);
        qxp::SocketClose(probe);
        std::string login;
        {
            std::ifstream in(install.str() + "/login.cfg", std::ios::binary);
            login.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The service is looked for (the fixture turns the look-up off for a shard without one).
        const size_t off = login.find("EnableMessenger=off\r\n");
        if (off != std::string::npos) login.erase(off, std::strlen("EnableMessenger=off\r\n"));
        login += "MessengerPort=" + std::to_string(port) + "\r\n";
        install.write("login.cfg", login);
        textrec::Start();
    }
    void TearDown() override {
        textrec::Stop();
        ClientOnShard::TearDown();
    }
};

TEST_F(LiveGMChatUnreachable, ThePlayerIsToldOnceAndTheChatWordBringsNothing) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    bool timedOut = false, told = false, quietAfterWord = false;
    size_t lines = 0;
    qxtest::Scenario s;
    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
    s.Step("the line", qxtest::Network("the line on screen", [] { return SystemLineShown(kMessengerUnreachableText); }),
           [&] {
               told = true;
               qxtest::Say(testshard::ShardMessenger::kInviteWord);
           });
    s.Step("the word said", qxtest::ShardNoted(*shard, "type 0 plain says 'gmchat'"));
    s.RoundTrip();
    s.Step("nothing came", qxtest::Passes(5), [&] {
        quietAfterWord = FrontNamed("MessengerConfirm") == nullptr && !IsGMChatSocketConnected();
        const std::vector<std::string> journal = qxtest::JournalLines();
        lines = size_t(std::count(journal.begin(), journal.end(), std::string(kMessengerUnreachableText)));
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(told) << kMessengerUnreachableText;
    EXPECT_TRUE(quietAfterWord);
    EXPECT_EQ(lines, 1u) << "told once, not at every attempt";
}

}  // namespace
