// A GM chat as the running client plays it: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard and its line service, input through the
// window procedure. After the login the GM chat socket connects to the service; the service
// asks for a chat ("/i"), a click on the box's first button opens the GM chat window, which
// joins; a line typed into it reaches the service as "/m" and comes back into the pane as typed; the
// service ends the session ("/e"), the window closes with the notice and says goodbye.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/golden_image.h"
#include "chat/gm_chat_gump.h"
#include "chat/gm_chat_socket.h"
#include "chat/messenger_gump.h"
#include "app/app.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "world/object_manager.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);

CGump* FrontNamed(const char* tag) {
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (std::string(g->nameTag) == tag) return g;
    return nullptr;
}

struct Seen {
    bool timedOut = false;
    bool boxShown = false;
    bool windowOpened = false;
    bool noticeShown = false;
    bool windowClosed = false;
    std::u16string echoed;
    std::vector<uint8_t> shot;
    ScreenRect shotRect{};
};

class LiveGMChat : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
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

    bool ServiceGot(const std::string& line) const {
        const std::vector<std::string> lines = shard->messenger()->Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxtest::LoginChoices choices;
        enum class Phase {
            TypeLogin,
            WaitWorld,
            WaitSocket,
            WaitBox,
            Accept,
            WaitWindow,
            Focus,
            TypeLine,
            WaitEcho,
            Shoot,
            End,
            WaitEnd,
            Done
        } phase = Phase::TypeLogin;
        int pass = 0, waitFrom = 0;
        auto fail = [&] {
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };  // a network wait
        return RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            qxtest::CapturePresentedFrames();
            switch (phase) {
            case Phase::TypeLogin:
                if (pass < 5) return;
                qxtest::TypeAccountAndPassword("tester", "secret");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitWorld;
                return;
            case Phase::WaitWorld:
                if (choices.Drive()) return;
                wait();
                if (!CApp::state().inWorld || CObjectManager::GetPlayer() == nullptr) return;
                phase = Phase::WaitSocket;
                return;
            case Phase::WaitSocket:
                wait();
                if (!IsGMChatSocketConnected() || shard->messenger()->clients() == 0) return;
                // The payload starts at the line's fifth character.
                shard->messenger()->Send(testshard::ShardMessenger::kInvite);
                phase = Phase::WaitBox;
                return;
            case Phase::WaitBox:
                wait();
                if (FrontNamed("MessengerConfirm") == nullptr) return;
                seen.boxShown = true;
                waitFrom = pass;
                phase = Phase::Accept;
                return;
            case Phase::Accept: {
                if (pass < waitFrom + 3) return;  // drawn where the mouse finds it
                auto* box = static_cast<CMessengerConfirmGump*>(FrontNamed("MessengerConfirm"));
                CButtonGump* yes = box != nullptr ? box->button(kMessengerAnswer) : nullptr;
                if (yes == nullptr) return fail();
                qxtest::Click(qxtest::ScreenPointOfGump(yes, yes->width / 2, yes->height / 2));
                waitFrom = pass;
                phase = Phase::WaitWindow;
                return;
            }
            case Phase::WaitWindow:
                wait();
                if (CGMChatGump::Instance() == nullptr) return pass > waitFrom + 200 ? fail() : void();
                seen.windowOpened = true;
                if (!ServiceGot("/i 17 Ann")) return;
                waitFrom = pass;
                phase = Phase::Focus;
                return;
            case Phase::Focus: {
                if (pass < waitFrom + 3) return;
                CGMChatGump* chat = CGMChatGump::Instance();
                if (chat == nullptr) return fail();
                qxtest::Click(qxtest::ScreenPointOfGump(chat, chat->inputLine->x + 20, chat->inputLine->y + 10));
                phase = Phase::TypeLine;
                return;
            }
            case Phase::TypeLine:
                qxtest::Type("hello there");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                waitFrom = pass;
                phase = Phase::WaitEcho;
                return;
            case Phase::WaitEcho: {
                wait();
                CGMChatGump* chat = CGMChatGump::Instance();
                if (chat == nullptr) return fail();
                const auto& lines = chat->messagePane->Lines();
                if (lines.size() < 2) return pass > waitFrom + 400 ? fail() : void();
                seen.echoed = lines.back().text;
                // The lower part of the screen: the pane's newest lines (they sit at its bottom)
                // and the input line (the window, as tall as this screen, opens below the menu
                // bar, so its bottom edge lies past the screen's).
                seen.shotRect = ScreenRect{0, 280, 640, 480};
                qxtest::Presented().part = seen.shotRect;
                qxp::TranslateMouseMove(600, 400);
                waitFrom = pass;
                phase = Phase::Shoot;
                return;
            }
            case Phase::Shoot:
                if (pass < waitFrom + 4) return;
                seen.shot = qxtest::Presented().rgb;
                qxtest::Presented().part = ScreenRect{};
                phase = Phase::End;
                return;
            case Phase::End:
                shard->messenger()->Send(u"/e");
                waitFrom = pass;
                phase = Phase::WaitEnd;
                return;
            case Phase::WaitEnd:
                wait();
                if (CGMChatGump::Instance() != nullptr) return pass > waitFrom + 400 ? fail() : void();
                seen.windowClosed = true;
                seen.noticeShown = FrontNamed("MessengerNotice") != nullptr;
                if (!ServiceGot("/e 17 Ann")) return pass > waitFrom + 400 ? fail() : void();
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
    }
};

TEST_F(LiveGMChat, AnInvitedChatJoinsTalksAndEnds) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.boxShown) << "the service's invitation asks first";
    EXPECT_TRUE(seen.windowOpened);
    const std::vector<std::string> lines = shard->messenger()->Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/i 17 Ann"), 1) << "one join line";
    EXPECT_TRUE(ServiceGot("/m 17 Ann hello there"));
    EXPECT_EQ(seen.echoed, u"hello there") << "the service's echo of the user's line shows as it was typed";
    EXPECT_TRUE(seen.windowClosed);
    EXPECT_TRUE(seen.noticeShown) << "the end of the session is told";
    EXPECT_TRUE(ServiceGot("/e 17 Ann")) << "the closing window says goodbye";
    ASSERT_FALSE(seen.shot.empty());
    qxgfxtest::ExpectGoldenRgb("live_gmchat.png", seen.shotRect.Width(), seen.shotRect.Height(), seen.shot);
}

}  // namespace
