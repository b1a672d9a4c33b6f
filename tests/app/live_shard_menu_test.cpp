// The shard menu in the running client: the player (in the body whose input line takes the
// client commands) types "sw" and "dis" as a user does. Each shows the menu of the open shards
// at the pointer while the program runs on; "sw" greys the shard in play, so a click on it
// switches nothing; "dis" lets the user pick it, and the shard's connection is dropped, which
// brings the main menu back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "gumps/gump_manager.h"
#include "login/login_gumps.h"
#include "login/shard_menu_gump.h"
#include "net/network.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using qxtest::Point;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint16_t kCommandBody = 987;

// The line typed into the input line in client-command mode ('.' on an empty line) and sent.
void Command(const char* word) {
    qxp::PostMessage(qxp::WM_CHAR, '.', 1);
    for (const char* c = word; *c; ++c) qxp::PostMessage(qxp::WM_CHAR, static_cast<unsigned char>(*c), 1);
    qxtest::PostKey(qxp::VK_RETURN, u'\r');
}

CShardMenuGump* Menu() { return GumpCast<CShardMenuGump>(CGumpManager::GetModalGump()); }

Point MiddleOfRow(const CShardMenuGump* menu, int32_t row) {
    const ScreenRect r = menu->RowRect(row);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct Seen {
    bool timedOut = false;
    bool entered = false;
    std::vector<ShardMenuEntry> switchEntries, dropEntries;
    bool menuDrawn = false;
    bool sameConnectionAfterSwitch = false;
    bool inWorldAfterSwitch = false;
    bool backAtMainMenu = false;
};

using LiveShardMenu = qxtest::ClientOnShard;

TEST_F(LiveShardMenu, SwitchGreysTheShardInPlayAndDropLetsTheUserDropIt) {
    qxtest::DummySdlVideo sdl;
    testshard::ShardOptions options = TesterShard();
    options.playerBody = kCommandBody;
    options.stillTown = true;
    StartShard(options, 90000);
    qxtest::Scenario s;
    Seen seen;
    const CGameSock* mainBefore = nullptr;
    std::vector<uint8_t> withMenu;

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world",
           qxtest::EnterWorld("the command body",
                              [] {
                                  const CPlayerMobile* player = CObjectManager::GetPlayer();
                                  return player && player->graphic == kCommandBody;
                              }),
           [&] {
               seen.entered = true;
               mainBefore = Net().mainConnection;
               qxp::TranslateMouseMove(200, 150);  // the menu opens at the pointer
           });
    s.Step("switch", qxtest::Passes(4), [] { Command("sw"); });
    // These passes run inside the command: the program goes on while the menu is open.
    s.Step("the switch menu", qxtest::Until("the shard menu", [] { return Menu() != nullptr; }), [&] {
         CShardMenuGump* menu = Menu();
         seen.switchEntries = menu->Entries();
         int32_t sx = 0, sy = 0;
         menu->GumpToScreenCoords(sx, sy);
         qxtest::Presented().part = ScreenRect{sx, sy, sx + menu->width, sy + menu->height};
     }).Within(200);
    s.Step("look at the menu and click the shard in play",
           qxtest::Until("the shard menu", [] { return Menu() != nullptr; }) && qxtest::Passes(4), [&] {
               withMenu = qxtest::Presented().rgb;
               qxtest::Click(MiddleOfRow(Menu(), 0));  // the greyed shard in play
           });
    s.Step("the switch done", qxtest::Until("the menu gone", [] { return Menu() == nullptr; }) && qxtest::Passes(4),
           [&] {
               seen.menuDrawn = !withMenu.empty() && qxtest::Presented().rgb != withMenu;
               seen.sameConnectionAfterSwitch = Net().mainConnection == mainBefore;
               seen.inWorldAfterSwitch = CApp::session().inWorld;
           });
    s.Step("drop", qxtest::Now(), [] { Command("dis"); });
    s.Step("the drop menu", qxtest::Until("the shard menu", [] { return Menu() != nullptr; }), [&] {
         CShardMenuGump* menu = Menu();
         seen.dropEntries = menu->Entries();
         qxtest::Click(MiddleOfRow(menu, 0));
     }).Within(200);
    s.Step("dropped",
           qxtest::Network("the main menu, out of the world",
                           [] { return !CApp::session().inWorld && LoginGumps::MainMenu() != nullptr; }),
           [&] { seen.backAtMainMenu = true; });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    ASSERT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.entered);
    ASSERT_EQ(seen.switchEntries.size(), 1u);
    EXPECT_EQ(seen.switchEntries[0].text, options.shardName);
    EXPECT_TRUE(seen.switchEntries[0].greyed) << "the shard in play cannot be switched to";
    EXPECT_TRUE(seen.menuDrawn) << "the menu never reached the screen, or stayed after the click";
    EXPECT_TRUE(seen.sameConnectionAfterSwitch);
    EXPECT_TRUE(seen.inWorldAfterSwitch);
    ASSERT_EQ(seen.dropEntries.size(), 1u);
    EXPECT_FALSE(seen.dropEntries[0].greyed);
    EXPECT_TRUE(seen.backAtMainMenu) << "the dropped shard's connection stayed";
}

}  // namespace
