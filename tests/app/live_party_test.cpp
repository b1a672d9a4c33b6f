// The party, the pointer and the web page as the running client plays them: the whole program
// on a generated install (SDL's dummy video driver) against the loopback test shard, input
// through the window procedure. The player opens the party window from the paperdoll's party
// gem and presses its Add button; the shard makes a party of the player and the guard, and the
// window shows the player as leader with the Kick buttons. A party line typed on the input line
// comes back into the party chat window. The spoken word "pointer" makes the shard show the
// pointer, and a click on it tells the shard; "web" makes the shard send a web address, which
// reaches the desktop's opener as one argument.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "chat/party.h"
#include "app/app.h"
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
#include "testshard/shard_party.h"
#include "testshard/shard_world.h"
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
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return static_cast<CPaperdollGump*>(g);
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
            if (pointer->HitTest(x, y)) return qxtest::ScreenPointOfGump(pointer, x, y);
    return {};
}

struct Seen {
    bool timedOut = false;
    bool windowOpened = false;
    int32_t kickButtonsAfterAdd = 0;
    bool addButtonAfterAdd = false;
    bool leader = false;
    uint32_t firstMember = 0, secondMember = 0;
    std::u16string chatLine;
    bool pointerShown = false;
    int32_t pointerX = 0, pointerY = 0;
    std::vector<std::vector<std::string>> launches;
};

class LiveParty : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        Party::Get() = Party{};
        StartShard(TesterShard(), 90000);
    }
    void TearDown() override {
        qxp::SetProcessLauncher(nullptr);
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
        qxtest::LoginChoices choices;
        enum class Phase {
            TypeLogin,
            WaitWorld,
            OpenPaperdoll,
            WaitPaperdoll,
            WaitPartyWindow,
            WaitParty,
            TypeLine,
            WaitLine,
            SayPointer,
            WaitPointer,
            ClickPointer,
            WaitClick,
            SayWeb,
            WaitWeb,
            Done
        } phase = Phase::TypeLogin;
        int pass = 0, waitFrom = 0;
        auto fail = [&] {
            phase = Phase::Done;
            qxp::PostQuitMessage(1);
        };
        return RunProgram(kLimit, seen.timedOut, [&] {
            ++pass;
            switch (phase) {
            case Phase::TypeLogin:
                if (pass < 5) return;
                qxtest::TypeAccountAndPassword("tester", "secret");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitWorld;
                return;
            case Phase::WaitWorld:
                if (choices.Drive()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a network wait
                if (!CApp::state().inWorld || CObjectManager::GetPlayer() == nullptr ||
                    CObjectManager::FindObject(ShardWorld::kGuard) == nullptr)
                    return;
                waitFrom = pass;
                phase = Phase::OpenPaperdoll;
                return;
            case Phase::OpenPaperdoll: {
                if (pass < waitFrom + 4) return;  // drawn where the picking finds it
                const Point at = qxtest::ScreenPointOfObject(CObjectManager::GetPlayer());
                if (!at.found()) return fail();
                qxtest::Click(at);
                qxtest::Click(at);
                phase = Phase::WaitPaperdoll;
                return;
            }
            case Phase::WaitPaperdoll: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CPaperdollGump* doll = PlayerPaperdoll();
                if (doll == nullptr) return;
                // A double click on the party gem.
                const Point gem =
                    qxtest::ScreenPointOfGump(doll, CPaperdollGump::kSecondGemX + 4, CPaperdollGump::kGemY + 4);
                qxtest::Click(gem);
                qxtest::Click(gem);
                waitFrom = pass;
                phase = Phase::WaitPartyWindow;
                return;
            }
            case Phase::WaitPartyWindow: {
                PartyGump* window = PartyGump::Instance();
                if (window == nullptr) return pass > waitFrom + 200 ? fail() : void();
                seen.windowOpened = true;
                if (window->addMemberButton == nullptr) return fail();
                qxtest::Click(qxtest::ScreenPointOfGump(window->addMemberButton, 8, 8));
                phase = Phase::WaitParty;
                return;
            }
            case Phase::WaitParty: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const Party& party = Party::Get();
                if (party.members[1].serial == 0) return;
                PartyGump* window = PartyGump::Instance();
                if (window == nullptr) return fail();
                seen.kickButtonsAfterAdd = KickButtons(window);
                seen.addButtonAfterAdd = window->addMemberButton != nullptr;
                seen.leader = party.leader != 0;
                seen.firstMember = party.members[0].serial;
                seen.secondMember = party.members[1].serial;
                // The party chat window opens as the macros open it, for a member only.
                if (OpenPartyChatGump() == nullptr) return fail();
                phase = Phase::TypeLine;
                return;
            }
            case Phase::TypeLine:
                qxtest::Type("/hello party");
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitLine;
                return;
            case Phase::WaitLine: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CPartyChatGump* chat = CPartyChatGump::Instance();
                if (chat == nullptr || chat->textBox == nullptr) return fail();
                const auto& lines = chat->textBox->Lines();
                if (lines.size() < 2) return;
                seen.chatLine = lines.back().text;
                phase = Phase::SayPointer;
                return;
            }
            case Phase::SayPointer:
                qxtest::Type(testshard::kPointerWord);
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitPointer;
                return;
            case Phase::WaitPointer: {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                CPointerGump* pointer = GetPointerGump();
                if (pointer == nullptr || !pointer->visible) return;
                seen.pointerShown = true;
                seen.pointerX = pointer->locationX - CObjectManager::GetPlayer()->x;
                seen.pointerY = pointer->locationY - CObjectManager::GetPlayer()->y;
                waitFrom = pass;
                phase = Phase::ClickPointer;
                return;
            }
            case Phase::ClickPointer: {
                if (pass < waitFrom + 4) return;  // placed by its updates
                const Point at = OnPointer(GetPointerGump());
                if (!at.found()) return fail();
                qxtest::Click(at);
                phase = Phase::WaitClick;
                return;
            }
            case Phase::WaitClick:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (!ShardSaw(0xBF, 7)) return;
                phase = Phase::SayWeb;
                return;
            case Phase::SayWeb:
                qxtest::Type(testshard::kWebWord);
                qxtest::PostKey(qxp::VK_RETURN, u'\r');
                phase = Phase::WaitWeb;
                return;
            case Phase::WaitWeb:
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (seen.launches.empty()) return;
                phase = Phase::Done;
                qxp::PostQuitMessage(0);
                return;
            case Phase::Done: return;
            }
        });
    }
};

TEST_F(LiveParty, AddedMembersALineThePointerAndAWebPage) {
    Seen seen;
    const int exitCode = Run(seen);
    EXPECT_FALSE(seen.timedOut);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(seen.windowOpened) << "the party gem opens the party window";

    const std::vector<std::string> party = ShardNotes(0xBF, 6);
    ASSERT_FALSE(party.empty());
    EXPECT_EQ(party[0], "party add 0x0") << "the Add button lets the shard ask for a target";
    EXPECT_EQ(seen.firstMember, TesterShard().playerSerial);
    EXPECT_EQ(seen.secondMember, ShardWorld::kGuard);
    EXPECT_TRUE(seen.leader) << "the player is listed first";
    EXPECT_EQ(seen.kickButtonsAfterAdd, PartyGump::kRows);
    EXPECT_TRUE(seen.addButtonAfterAdd);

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
