// The party, the pointer and the web page as the running client plays them: the whole program
// on a generated install (SDL's dummy video driver) against the loopback test shard, input
// through the window procedure. The player opens the party window from the paperdoll's party
// gem and presses its Add button; the shard makes a party of the player and the guard, and the
// window shows the player as leader with the Kick buttons, and each member's row its name once
// the member's status has come. A party line typed on the input line
// comes back into the party chat window. The spoken word "pointer" makes the shard show the
// pointer, and a click on it tells the shard; "web" makes the shard send a web address, which
// reaches the desktop's opener as one argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gumps/party.h"
#include "app/app.h"
#include "graphics/text_record.h"
#include "gumps/game_area_gumps.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/party_gump.h"
#include "app/handlers/pointer_web_handlers.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "support/window_as.h"
#include "testshard/shard_party.h"
#include "testshard/shard_world.h"
#include "text_layout_check.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

int32_t KickButtons(PartyGump* window) {
    int32_t n = 0;
    for (CButtonGump* b : window->kickButtons) n += b != nullptr ? 1 : 0;
    return n;
}

// A window point on a drawn pixel of the pointer, or not found.
Point OnPointer(CPointerGump* pointer) {
    uint16_t* block = pointer->frames != nullptr ? pointer->frames[0] : nullptr;
    if (block == nullptr) return {};
    for (int32_t y = 0; y < pointer->height; ++y)
        for (int32_t x = 0; x < pointer->width; ++x)
            if (pointer->HitTest(x, y)) {
                // Windows stand in front of the world's marks: only a pixel no window covers
                // takes the click.
                const Point at = qxtest::ScreenPointOfGump(pointer, x, y);
                if (CGumpManager::GetGumpAt(at.x, at.y, nullptr, false) == pointer) return at;
            }
    return {};
}

struct Seen {
    bool timedOut = false;
    bool windowOpened = false;
    int32_t kickButtonsAfterAdd = 0;
    bool addButtonAfterAdd = false;
    bool leader = false;
    uint32_t firstMember = 0, secondMember = 0;
    std::vector<std::u16string> rows;  // the party window's texts on screen
    std::u16string chatLine;
    bool pointerShown = false;
    int32_t pointerX = 0, pointerY = 0;
    std::vector<std::vector<std::string>> launches;
    std::string where;  // where the scenario stopped
};

class LiveParty : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        textrec::Start();
        Party::Get() = Party{};
        StartShard(TesterShard(), 90000);
    }
    void TearDown() override {
        qxp::SetProcessLauncher(nullptr);
        textrec::Stop();
        Party::Get() = Party{};
        ClientOnShard::TearDown();
    }

    std::vector<std::string> ShardNotes(uint8_t id, uint16_t sub) const {
        std::vector<std::string> out;
        for (const auto& m : shard->Log())
            if (m.id == id && m.game && m.subCommand == sub) out.push_back(m.note);
        return out;
    }

    int Run(Seen& seen) {
        qxtest::DummySdlVideo video;
        qxtest::ScopedEnv audio("QX_AUDIO", "manual");
        qxp::SetProcessLauncher([&seen](const std::vector<std::string>& argv) {
            seen.launches.push_back(argv);
            return true;
        });
        qxtest::Scenario s;
        s.CaptureFrames();
        s.LogIn();
        s.Step("enter the world", qxtest::EnterWorld("the player and the guard", [] {
                   return CObjectManager::GetPlayer() != nullptr &&
                          CObjectManager::FindObject(ShardWorld::kGuard) != nullptr;
               }));
        s.Step("open the paperdoll", qxtest::Passes(4), [&] {  // drawn where the picking finds it
            const Point at = qxtest::ScreenPointOfObject(CObjectManager::GetPlayer());
            if (!at.found()) return s.Fail("the player is not where the picking looks");
            qxtest::Click(at);
            qxtest::Click(at);
        });
        s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
               [] {
                   // A double click on the party gem.
                   const Point gem = qxtest::ScreenPointOfGump(PlayerPaperdoll(), CPaperdollGump::kSecondGemX + 4,
                                                               CPaperdollGump::kGemY + 4);
                   qxtest::Click(gem);
                   qxtest::Click(gem);
               });
        s.Step("the party window", qxtest::Until("the party window", [] { return PartyGump::Instance() != nullptr; }),
               [&] {
                   PartyGump* window = PartyGump::Instance();
                   seen.windowOpened = true;
                   if (window->addMemberButton == nullptr) return s.Fail("the party window has no Add button");
                   qxtest::Click(qxtest::ScreenPointOfGump(window->addMemberButton, 8, 8));
               })
            .Within(200);
        s.Step("the party", qxtest::Network("a second member", [] { return Party::Get().members[1].serial != 0; }),
               [&] {
                   const Party& party = Party::Get();
                   PartyGump* window = PartyGump::Instance();
                   if (window == nullptr) return s.Fail("the party window went");
                   seen.kickButtonsAfterAdd = KickButtons(window);
                   seen.addButtonAfterAdd = window->addMemberButton != nullptr;
                   seen.leader = party.leader != 0;
                   seen.firstMember = party.members[0].serial;
                   seen.secondMember = party.members[1].serial;
               });
        // Each member's status is asked for; the answer names the member in the window.
        s.Step("the members' names",
               qxtest::Network("the guard's name from its status", [] { return Party::Get().members[1].name[0] != 0; }),
               [] {});
        // The window may repaint its rows in the very pass the name arrives, or a few later on a
        // busy machine: the rows are read from each presented frame until the guard's is there.
        s.Step("read the rows",
               qxtest::Wait{"the guard's named row, or a hundred frames",
                            [&](const qxtest::StepClock& clock) {
                                PartyGump* window = PartyGump::Instance();
                                if (window == nullptr) return true;
                                const qxtest::PresentedFrame& f = qxtest::LastPresented();
                                seen.rows.clear();
                                for (const qxtest::ShownText& t :
                                     qxtest::ShownTexts(window, qxtest::Frame{f.width, f.height, f.pixels}))
                                    seen.rows.push_back(t.text);
                                const bool named = std::find(seen.rows.begin(), seen.rows.end(),
                                                             u"[2] Oren the Guard") != seen.rows.end();
                                return named || clock.frames > 100;
                            }},
               [&] {
                   if (PartyGump::Instance() == nullptr) return s.Fail("the party window went");
                   // The party chat window opens as the macros open it, for a member only.
                   if (OpenPartyChatGump() == nullptr) s.Fail("no party chat window");
               });
        s.Step("type a party line", qxtest::Now(), [] {
            qxtest::Type("/hello party");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
        s.Step("the line in the party chat",
               qxtest::Network("a second line in the party chat",
                               [&] {
                                   CPartyChatGump* chat = CPartyChatGump::Instance();
                                   if (chat == nullptr || chat->textBox == nullptr) {
                                       s.Fail("the party chat window went");
                                       return false;
                                   }
                                   return chat->textBox->Lines().size() >= 2;
                               }),
               [&] { seen.chatLine = CPartyChatGump::Instance()->textBox->Lines().back().text; });
        // Windows stand in front of the pointer arrow: the party's windows and the paperdoll are
        // done with and closed before it is looked for.
        s.Step("close the windows", qxtest::Now(), [] {
            CGump* windows[] = {CPartyChatGump::Instance(), PartyGump::Instance(), PlayerPaperdoll()};
            for (CGump* g : windows) delete g;
        });
        s.Step("say the pointer word", qxtest::Frames(3), [] {
            qxtest::Type(testshard::kPointerWord);
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
        s.Step("the pointer",
               qxtest::Network("the pointer shown",
                               [] {
                                   CPointerGump* pointer = GetPointerGump();
                                   return pointer != nullptr && pointer->visible;
                               }),
               [&] {
                   CPointerGump* pointer = GetPointerGump();
                   seen.pointerShown = true;
                   seen.pointerX = pointer->locationX - CObjectManager::GetPlayer()->x;
                   seen.pointerY = pointer->locationY - CObjectManager::GetPlayer()->y;
               });
        s.Step("click the pointer", qxtest::Passes(4), [&] {  // placed by its updates
            const Point at = OnPointer(GetPointerGump());
            if (!at.found()) {
                CPointerGump* p = GetPointerGump();
                const Point c = qxtest::ScreenPointOfGump(p, p->width / 2, p->height / 2);
                CGump* over = CGumpManager::GetGumpAt(c.x, c.y, nullptr, false);
                return s.Fail(std::string("no drawn pixel of the pointer; over its middle: ") +
                              (over != nullptr ? over->nameTag : "nothing"));
            }
            qxtest::Click(at);
        });
        s.Step("the click", qxtest::ShardReceived(*shard, 0xBF, 7));
        s.Step("say the web word", qxtest::Now(), [] {
            qxtest::Type(testshard::kWebWord);
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
        });
        s.Step("the web page", qxtest::Network("the desktop's opener started", [&] { return !seen.launches.empty(); }));
        const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());
        seen.where = s.Where();
        return exitCode;
    }
};

TEST_F(LiveParty, AddedMembersALineThePointerAndAWebPage) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut) << seen.where;
    EXPECT_EQ(exitCode, 0) << seen.where;
    ASSERT_TRUE(seen.windowOpened) << "the party gem opens the party window";

    const std::vector<std::string> party = ShardNotes(0xBF, 6);
    ASSERT_FALSE(party.empty());
    EXPECT_EQ(party[0], "party add 0x0") << "the Add button lets the shard ask for a target";
    EXPECT_EQ(seen.firstMember, TesterShard().playerSerial);
    EXPECT_EQ(seen.secondMember, ShardWorld::kGuard);
    EXPECT_TRUE(seen.leader) << "the player is listed first";
    EXPECT_EQ(seen.kickButtonsAfterAdd, PartyGump::kRows);
    EXPECT_TRUE(seen.addButtonAfterAdd);
    auto shown = [&](const std::u16string& row) {
        return std::find(seen.rows.begin(), seen.rows.end(), row) != seen.rows.end();
    };
    EXPECT_TRUE(shown(u"[1] Tessa")) << "the player's row names the player";
    EXPECT_TRUE(shown(u"[2] Oren the Guard")) << "the guard's row names the guard";

    ASSERT_GE(party.size(), 2u);
    EXPECT_EQ(party[1], "party line 'hello party'");
    ASSERT_GE(seen.chatLine.size(), 11u);
    EXPECT_EQ(seen.chatLine.substr(seen.chatLine.size() - 11), u"hello party") << "the line reached the party chat";
    EXPECT_EQ(seen.chatLine.front(), u'[') << "with the sender's name";

    EXPECT_TRUE(seen.pointerShown);
    EXPECT_EQ(seen.pointerX, testshard::kPointerOffsetX) << "it points where the shard said";
    EXPECT_EQ(seen.pointerY, testshard::kPointerOffsetY);
    const std::vector<std::string> clicks = ShardNotes(0xBF, 7);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "pointer click 0");

    ASSERT_EQ(seen.launches.size(), 1u);
    ASSERT_EQ(seen.launches[0].size(), 2u) << "the opener and the address, no shell";
    EXPECT_EQ(seen.launches[0][1], testshard::kWebAddress);
}

}  // namespace
