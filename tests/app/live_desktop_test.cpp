// The desktop layout in the running client: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard, twice on the same install. In the first
// run the player opens the journal and the backpack with macro keys through the window
// procedure, the journal is moved, and the player quits; the quit saves the layout. In the second run the
// journal opens where it was left, and the backpack is asked for again and placed where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/macro_playback.h"
#include "core/qx_report.h"
#include "graphics/screen_rect.h"
#include "gumps/container_gump.h"
#include "windows/desktop_layout.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/journal_gump.h"
#include "gumps/paperdoll_gump.h"
#include "login/acct_login_gump.h"
#include "login/login_gumps.h"
#include "gumps/yes_no_gump.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "windows/skill_gump.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);

std::string PlusLine(const std::u16string& text) {
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr ? FindPaperdoll(player->serial) : nullptr;
}

CContainerGump* BackpackWindow() { return ContainerGumpOf(CObjectManager::FindObject(ShardWorld::kBackpack)); }

struct Place {
    int32_t x = -1, y = -1;
    bool operator==(const Place&) const = default;
};

class LiveDesktop : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        install.write("macros.txt", "F10 0 0 0\r\n" + PlusLine(u"Open Journal") + "########\r\n" + "F11 0 0 0\r\n" +
                                        PlusLine(u"Open Backpack") + "########\r\n");
        // The login completion, which reads the layout, comes a segment after the confirmation:
        // the world is entered with it, not before.
        testshard::ShardOptions o = TesterShard();
        o.completionPauseMs = 100;
        StartShard(o, 90000);
    }

    size_t BackpackUses() const {
        size_t n = 0;
        for (const auto& m : shard->Log())
            n += m.id == 0x06 && m.game && m.note == "use " + std::to_string(ShardWorld::kBackpack) ? 1 : 0;
        return n;
    }
};

TEST_F(LiveDesktop, AMovedJournalAndAnOpenBackpackComeBackAtTheNextLogin) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    Place journalOpened, journalLeft, backpackLeft;
    bool timedOut = false;

    // First run: open, move, quit.
    {
        qxtest::Scenario s;
        qxtest::Point grab{};
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld());
        s.Step("open the journal", qxtest::Until("the journal", [] {
                   // One macro at a time: a key pressed while one plays starts nothing.
                   if (CTextGump::Open() == nullptr && !MacroPlaying()) qxtest::PostKey(qxp::VK_F10, 0);
                   return CTextGump::Open() != nullptr;
               }));
        s.Step("press the journal", qxtest::Passes(3), [&] {
            // The player drags the journal by its paper, below the menu bar.
            CTextGump* journal = CTextGump::Open();
            journalOpened = Place{journal->x, journal->y};
            grab = qxtest::ScreenPointOfGump(journal, journal->width / 2, 45);
            qxtest::Press(grab);
        });
        // Held past the double-click time: a drag.
        s.Step("drag", qxtest::Passes(12), [&] { qxp::TranslateMouseMove(grab.x + 137, grab.y + 93); });
        s.Step("drop", qxtest::Passes(3), [&] { qxtest::Release(qxtest::Point{grab.x + 137, grab.y + 93}); });
        s.Step("open the backpack", qxtest::Until("no macro playing", [] { return !MacroPlaying(); }),
               [] { qxtest::PostKey(qxp::VK_F11, 0); });
        s.Step("the backpack", qxtest::Network("the backpack's window", [] { return BackpackWindow() != nullptr; }));
        s.Step("quit", qxtest::Now(), [&] {
            journalLeft = Place{CTextGump::Open()->x, CTextGump::Open()->y};
            backpackLeft = Place{BackpackWindow()->x, BackpackWindow()->y};
            qxp::PostMessage(qxp::WM_CLOSE);
        });
        s.QuitWhenDone(false);
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        ASSERT_FALSE(timedOut) << s.Where();
        EXPECT_EQ(exitCode, 0) << s.Where();
    }
    bool saved = false;
    if (std::filesystem::exists(install.path() / "Desktop"))
        for (const auto& e : std::filesystem::recursive_directory_iterator(install.path() / "Desktop"))
            saved = saved || e.path().filename() == "desktop.qxs";
    EXPECT_TRUE(saved) << "the quit saved the character's layout";
    const size_t usesBefore = BackpackUses();

    // Second run on the same install. The login panel would offer the account the first run
    // remembered; the road types it anew, so the remembered one goes.
    {
        std::ifstream in(install.path() / "qx.cfg", std::ios::binary);
        std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at; (at = cfg.find("AcctID=")) != std::string::npos;) cfg.erase(at, cfg.find('\n', at) + 1 - at);
        install.write("qx.cfg", cfg);
    }
    qxtest::ResetProgramState();
    QXReport::resetForTests();
    Place journalBack, backpackBack;
    bool journalAtOnce = false;
    {
        qxtest::Scenario s;
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld(), [&] { journalAtOnce = CTextGump::Open() != nullptr; });
        s.Step("the layout's windows",
               qxtest::Network("the backpack's window and the layout reopened",
                               [] { return BackpackWindow() != nullptr && DesktopLayout::Get().reopenDone; }),
               [&] {
                   if (CTextGump* journal = CTextGump::Open()) journalBack = Place{journal->x, journal->y};
                   backpackBack = Place{BackpackWindow()->x, BackpackWindow()->y};
                   qxp::PostMessage(qxp::WM_CLOSE);
               });
        s.QuitWhenDone(false);
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        EXPECT_FALSE(timedOut) << s.Where();
        EXPECT_EQ(exitCode, 0) << s.Where();
    }
    EXPECT_TRUE(journalAtOnce) << "the journal opens with the layout";
    EXPECT_NE(journalLeft, journalOpened) << "the journal was moved";
    EXPECT_EQ(journalBack, journalLeft);
    EXPECT_EQ(backpackBack, backpackLeft);
    EXPECT_GT(BackpackUses(), usesBefore) << "the layout asked the shard for the backpack";
}

// The four windows a new player opens first: the paperdoll, the journal, the skill window and
// the backpack. The window is pulled larger than the game area, as it is once in the world on a
// larger desktop, and the journal and the paperdoll are dragged where only the larger window
// has room. The quit saves the layout; the next start on the same install begins at the login
// screen's size, and at the login each window comes back where it was left.
class LiveDesktopWindows : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        std::string macros;
        for (const auto& [key, action] : kKeys)
            macros += std::string(key) + " 0 0 0\r\n" + PlusLine(action) + "########\r\n";
        install.write("macros.txt", macros);
        StartShard(TesterShard(), 90000);
    }

    static constexpr std::pair<const char*, const char16_t*> kKeys[] = {
        {"F5", u"Open Paperdoll"}, {"F6", u"Open Journal"}, {"F7", u"Open Skills"}, {"F8", u"Open Backpack"}};
    static constexpr uint32_t kVirtualKeys[] = {qxp::VK_F5, qxp::VK_F6, qxp::VK_F7, qxp::VK_F8};

    struct Windows {
        Place paperdoll, journal, skills, backpack;
        bool operator==(const Windows&) const = default;
    };
    // Where each window stands now (-1: not open).
    Windows Now() const {
        Windows w;
        if (CGump* g = PlayerPaperdoll()) w.paperdoll = Place{g->x, g->y};
        if (CGump* g = CTextGump::Open()) w.journal = Place{g->x, g->y};
        if (CGump* g = CSkillGump::Player()) w.skills = Place{g->x, g->y};
        if (CGump* g = BackpackWindow()) w.backpack = Place{g->x, g->y};
        return w;
    }
    static bool AllOpen(const Windows& w) {
        return w.paperdoll.x != -1 && w.journal.x != -1 && w.skills.x != -1 && w.backpack.x != -1;
    }
};

TEST_F(LiveDesktopWindows, ThePaperdollJournalSkillsAndBackpackComeBackWhereTheyWereLeft) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    Windows opened, left, back;
    bool timedOut = false;
    {
        qxtest::Scenario s;
        int waitFrom = 0;
        size_t nextKey = 0;
        qxtest::Point grab{};
        s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld(), [&] {
            qxp::SetClientSize(1024, 740);
            waitFrom = s.pass();
        });
        s.Step("open the four windows",
               qxtest::Until("the four windows",
                             [&] {
                                 // One key at a time, each once the last macro ended and its window came.
                                 const Windows w = Now();
                                 const Place* places[] = {&w.paperdoll, &w.journal, &w.skills, &w.backpack};
                                 if (nextKey < 4 && !MacroPlaying() && s.pass() >= waitFrom + 5 &&
                                     (nextKey == 0 || places[nextKey - 1]->x != -1)) {
                                     qxtest::PostKey(kVirtualKeys[nextKey++], 0);
                                     waitFrom = s.pass();
                                 }
                                 return AllOpen(w) && s.pass() >= waitFrom + 5;
                             }),
               [&] { opened = Now(); });
        // Each is taken by a plain part of its paper (off the paperdoll's figure and buttons),
        // held past the double-click time and dropped further on.
        struct Move {
            const char* name;
            CGump* (*window)();
            int32_t grabX, grabY, dx, dy;
        };
        static const Move kMoves[] = {
            {"the journal", [] { return static_cast<CGump*>(CTextGump::Open()); }, -1, 45, 700, 400},
            {"the paperdoll", [] { return static_cast<CGump*>(PlayerPaperdoll()); }, 200, 312, -250, 140}};
        for (const Move& m : kMoves) {
            s.Step(std::string("take ") + m.name, qxtest::Passes(3), [&grab, &m] {
                CGump* window = m.window();
                window->BringToFront(true);
                grab = qxtest::ScreenPointOfGump(window, m.grabX < 0 ? window->width / 2 : m.grabX, m.grabY);
                qxtest::Press(grab);
            });
            s.Step(std::string("drag ") + m.name, qxtest::Passes(12),
                   [&grab, &m] { qxp::TranslateMouseMove(grab.x + m.dx, grab.y + m.dy); });
            s.Step(std::string("drop ") + m.name, qxtest::Passes(3), [&grab, &m] {
                qxtest::Release(qxtest::Point{grab.x + m.dx, grab.y + m.dy});
            });
        }
        s.Step("settle", qxtest::Passes(3));
        s.Step("quit", qxtest::Passes(3), [&] {
            left = Now();
            qxp::PostMessage(qxp::WM_CLOSE);
        });
        s.QuitWhenDone(false);
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        ASSERT_FALSE(timedOut) << s.Where() << ", keys " << nextKey;
        EXPECT_EQ(exitCode, 0) << s.Where();
    }
    ASSERT_TRUE(AllOpen(opened));
    EXPECT_NE(left.paperdoll, opened.paperdoll) << "the paperdoll was moved";
    EXPECT_GT(left.journal.x, 640) << "the journal was moved beside the game area";

    {
        std::ifstream in(install.path() / "qx.cfg", std::ios::binary);
        std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at; (at = cfg.find("AcctID=")) != std::string::npos;) cfg.erase(at, cfg.find('\n', at) + 1 - at);
        install.write("qx.cfg", cfg);
    }
    qxtest::ResetProgramState();
    QXReport::resetForTests();
    {
        qxtest::Scenario s;
        int settled = 0;
        s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        s.LogIn();
        // Nothing is pressed: every window that comes, comes from the layout.
        s.Step("the layout's windows",
               qxtest::EnterWorld() && qxtest::Until("the four windows from the layout, four passes on",
                                                     [&] {
                                                         if (!AllOpen(Now()) || !DesktopLayout::Get().reopenDone)
                                                             return false;
                                                         return ++settled >= 4;
                                                     }),
               [&] {
                   back = Now();
                   qxp::PostMessage(qxp::WM_CLOSE);
               });
        s.QuitWhenDone(false);
        const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
        EXPECT_FALSE(timedOut) << s.Where() << "; paperdoll " << back.paperdoll.x << ", journal " << Now().journal.x
                               << ", skills " << Now().skills.x << ", backpack " << Now().backpack.x;
        EXPECT_EQ(exitCode, 0) << s.Where();
    }
    EXPECT_EQ(back.paperdoll, left.paperdoll);
    EXPECT_EQ(back.journal, left.journal);
    EXPECT_EQ(back.skills, left.skills);
    EXPECT_EQ(back.backpack, left.backpack);
}

// The paperdoll's Log Out as a user answers it: the question box stands on its own paper, the
// press on its Yes button where it is drawn ends the session, and the next login of the same
// run brings the moved paperdoll back where it was left.
TEST_F(LiveDesktopWindows, TheLogOutQuestionIsAnsweredOnItsPaperAndThePaperdollComesBack) {
    qxtest::DummySdlVideo video;
    qxtest::ScopedEnv audio("QX_AUDIO", "manual");
    qxtest::Scenario s;
    qxtest::Point grab{};
    Place left, back;
    ScreenRect box{};
    bool answered = false, loginScreen = false;
    bool timedOut = false;
    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld(), [] { qxtest::PostKey(qxp::VK_F5, 0); });
    s.Step("press the paperdoll", qxtest::Until("the paperdoll", [] { return PlayerPaperdoll() != nullptr; }), [&] {
        grab = qxtest::ScreenPointOfGump(PlayerPaperdoll(), 200, 312);
        qxtest::Press(grab);
    });
    s.Step("drag", qxtest::Passes(12), [&] { qxp::TranslateMouseMove(grab.x - 200, grab.y + 60); });
    s.Step("drop and log out", qxtest::Passes(3), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        qxtest::Release(qxtest::Point{grab.x - 200, grab.y + 60});
        left = Place{doll->x, doll->y};
        qxtest::Click(qxtest::ScreenPointOfGump(doll, 185 + 30, 98 + 10));  // Log Out
    });
    s.Step(
        "the question",
        qxtest::Until("the log out question",
                      [] { return GumpCast<CYesNoGump>(CGumpManager::GetModalGump()) != nullptr; }),
        [&] {
            CYesNoGump* question = GumpCast<CYesNoGump>(CGumpManager::GetModalGump());
            box = ScreenRect{question->x, question->y, question->x + question->width, question->y + question->height};
            qxtest::Click(qxtest::CentreOf(question->yesButton));
        });
    s.Step("the login screen",
           qxtest::Until("the login panel",
                         [] { return !CApp::session().inWorld && LoginGumps::AcctLogin() != nullptr; }),
           [&] { answered = true; })
        .Within(100);
    // The panel keeps the account; the password is typed again.
    s.Step("log in again", qxtest::Passes(5), [&] {
        loginScreen = CGumpManager::GetFocusGump() == LoginGumps::AcctLogin()->passwordField;
        qxtest::Type("secret");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("the paperdoll back", qxtest::EnterWorld("the paperdoll", [] { return PlayerPaperdoll() != nullptr; }), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        back = Place{doll->x, doll->y};
        qxp::PostMessage(qxp::WM_CLOSE);
    });
    s.QuitWhenDone(false);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_GE(box.Width(), 165) << "the question's paper holds both buttons";
    EXPECT_GE(box.Height(), 99);
    EXPECT_TRUE(answered) << "the press on Yes ended the session";
    EXPECT_TRUE(loginScreen);
    EXPECT_EQ(back, left);
}

}  // namespace
