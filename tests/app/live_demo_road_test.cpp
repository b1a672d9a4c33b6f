// The demo's road as a new user walks it, on the first start of a generated install against the
// loopback test shard: Space over each of the two logos and the intro, the password typed into
// the login panel that opened with the account filled in, Enter on the shard list, the arrow on
// the character list, the menu bar's Paperdoll, "design" said and a floor piece placed on a tile
// where it is drawn, a right click ending the design, and the paperdoll's Log Out answered Yes.
// Every step goes through the window procedure at the places things are drawn; each is checked
// on what the shard received and on the presented screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/video_playback.h"
#include "app/app.h"
#include "graphics/screen_rect.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_input.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/map_gump_world.h"
#include "gumps/paperdoll_gump.h"
#include "login/acct_login_gump.h"
#include "login/char_select_gumps.h"
#include "login/login_gumps.h"
#include "login/server_list_gump.h"
#include "login/video_gump.h"
#include "gumps/yes_no_gump.h"
#include "mkdata/house_design_data.h"
#include "mkdata/video_writers.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_house_design.h"
#include "windows/house_components_gump.h"
#include "world/house_design.h"
#include "world/house_preview_component.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(150);

// The install is written with its videos and played through the real video layer.
struct RealVideos {
    qxtest::ScopedEnv layer{"QX_MOVIE", "libav"};
    qxtest::ScopedEnv files{"QX_MKDATA_VIDEOS", "on"};
};

class LiveDemoRoad : public RealVideos, public qxtest::ClientOnShard {
protected:
    void TearDown() override {
        qxtest::ResetPresentedFrames();
        ClientOnShard::TearDown();
    }

    // Whether the shard logged a message of this id whose note holds the text.
    bool ShardLogged(uint8_t id, const std::string& text) const {
        for (const auto& m : shard->Log())
            if (m.id == id && m.note.find(text) != std::string::npos) return true;
        return false;
    }

    qxtest::DummySdlVideo display;
};

// The presented pixel at a window point, as 8-bit RGB.
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb PresentedAt(qxtest::Point p) {
    const std::vector<uint8_t> px = qxtest::LastPresented().Rgb(ScreenRect{p.x, p.y, p.x + 1, p.y + 1});
    if (px.size() != 3) return {};
    return {px[0], px[1], px[2]};
}

// The paperdoll's paper (the install's panel colour, 27/24/17 in 5-bit channels).
constexpr Rgb kPaperdollPaper{27 << 3, 24 << 3, 17 << 3};

qxtest::Point Centre(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

// A window point over the floor marker of the tile (dx, dy) from the house's point: where the
// piece would be drawn on the player's floor.
qxtest::Point MarkerPoint(int32_t dx, int32_t dy) {
    const CDynamicObj* house = CObjectManager::FindObject(testshard::kDesignHouseSerial);
    if (!house) return {};
    const HousePreviewComponent* marker = nullptr;
    for (const HousePreviewComponent* m : HouseDesign::FloorMarkers())
        if (m->x == house->x + dx && m->y == house->y + dy && m->IsShown()) marker = m;
    if (!marker) return {};
    const qxtest::Point origin = qxtest::GameAreaOrigin();
    int64_t sx = 0, sy = 0, n = 0;
    // Only the marker's own rectangle can pick it: the scan keeps to it (the same even points),
    // since picking the whole game area point by point takes a loaded machine most of a minute.
    const ScreenRect r = marker->ScreenRectOf();
    for (int32_t gy = std::max(0, r.top + (r.top & 1)); gy < std::min(480, r.bottom); gy += 2)
        for (int32_t gx = std::max(0, r.left + (r.left & 1)); gx < std::min(640, r.right); gx += 2)
            if (qxtest::OverGameArea(gx, gy) && ClientGameAreaObjects().ObjectAt(gx, gy) == marker) {
                sx += gx;
                sy += gy;
                ++n;
            }
    if (n == 0) return {};
    return {origin.x + int32_t(sx / n), origin.y + int32_t(sy / n)};
}

TEST_F(LiveDemoRoad, ANewUserWalksTheDemoFromTheVideosToTheLogOut) {
    StartShard(TesterShard(), 150000, LoginFile::KeepGenerated);
    struct {
        std::vector<std::string> videos;
        std::string account, password = "?";
        bool accountLogin = false, shardChosen = false, played = false, inWorld = false;
        Rgb paperdollShown{};
        bool designBegun = false, pieceSent = false, designEnded = false, loginAgain = false;
    } seen;
    qxtest::Scenario s;
    CVideoGump* pressedOver = nullptr;
    qxtest::Point dollPaper{};
    constexpr int32_t kDx = 1, kDy = 1;
    auto panel = [] { return LoginGumps::AcctLogin(); };
    auto doll = [] { return FindPaperdoll(CObjectManager::GetPlayer()->serial); };
    auto openPaperdoll = [] {
        for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
            if (c->tooltipTextNumber == CMenuBarGump::kFirstTooltip + 1) qxtest::Click(Centre(c));
    };
    bool timedOut = false;
    s.CaptureFrames();
    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
    s.Step("the videos", qxtest::Until("the videos' end and the login panel's password field", [&] {
               // Space once over each video, a few frames in.
               CVideoGump* video = CVideoGump::Current();
               if (video != nullptr && video->playing) {
                   if (video != pressedOver && GetVideoFrameNumber() >= 3) {
                       pressedOver = video;
                       seen.videos.push_back(video->videoName);
                       qxtest::PostKey(qxp::VK_SPACE, u' ');
                   }
                   return false;
               }
               return video == nullptr && panel() != nullptr && CGumpManager::GetFocusGump() == panel()->passwordField;
           }));
    s.Step("the password", qxtest::Passes(3), [&] {
        seen.account = panel()->accountField->GetText();
        seen.password = panel()->passwordField->GetText();
        qxtest::Type("secret");
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("the shard list", qxtest::Network("the shard list", [] { return CServerListGump::Current() != nullptr; }),
           [&] {
               seen.accountLogin = ShardLogged(0x80, "account 'tester' accepted");
               qxtest::PostKey(qxp::VK_RETURN, u'\r');
           });
    s.Step("the character list",
           qxtest::Network("the character list with its play button",
                           [] {
                               CLoginGump* list = CLoginGump::Current();
                               return list != nullptr && list->visible && list->playButton != nullptr &&
                                      !LoginScreens::WaitingBoxOpen();
                           }) &&
               qxtest::Passes(3),
           [&] {
               seen.shardChosen = ShardLogged(0xA0, "server 0");
               qxtest::Click(Centre(CLoginGump::Current()->playButton));
           });
    s.Step("the world",
           qxtest::Network("the world with the menu bar and the player",
                           [] {
                               CMenuBarGump* bar = CMenuBarGump::Current();
                               // The world screen, which the login completion brings a segment
                               // after the confirmation, not only the confirmation.
                               return CApp::session().inWorld && CApp::session().worldShown && bar != nullptr &&
                                      bar->visible && CObjectManager::GetPlayer() != nullptr;
                           }) &&
               qxtest::Passes(10),
           [&] {
               seen.played = ShardLogged(0x5D, "play 'Tessa'");
               seen.inWorld = true;
               openPaperdoll();
           });
    s.Step("the paperdoll", qxtest::Network("the paperdoll", [=] { return doll() != nullptr; }) && qxtest::Passes(5),
           [&] {
               dollPaper = qxtest::ScreenPointOfGump(doll(), 200, 300);
               seen.paperdollShown = PresentedAt(dollPaper);
               qxtest::Type(testshard::kDesignWord);
               qxtest::PostKey(qxp::VK_RETURN, u'\r');
           });
    s.Step(
        "the design",
        qxtest::Network("the design's bar and the floor marker",
                        [] { return CHouseComponentsGump::Instance() != nullptr && MarkerPoint(kDx, kDy).found(); }) &&
            qxtest::Passes(5),
        [&] {
            seen.designBegun = ShardLogged(0xAD, "says 'design'");
            qxtest::Click(qxtest::ScreenPointOfGump(CHouseComponentsGump::Instance(), 70 + 8, 40 + 8));  // floors
        });
    s.Step("the floors",
           qxtest::Until("the floors",
                         [] {
                             CHouseComponentsGump* bar = CHouseComponentsGump::Instance();
                             return bar != nullptr && bar->mode == CHouseComponentsGump::kFloors;
                         }),
           [] {  // the first piece
               qxtest::Click(qxtest::ScreenPointOfGump(CHouseComponentsGump::Instance(), 132 + 20, 36 + 25));
           })
        .Within(100);
    s.Step("the chosen piece",
           qxtest::Until("the placing tool's target",
                         [] { return HouseDesign::GetTool() == kHouseToolPlace && Targeting::Active(); }),
           [] { qxtest::Click(MarkerPoint(kDx, kDy)); })
        .Within(100);
    s.Step("the placed piece",
           qxtest::Network("the shard's placing note", [this] { return ShardLogged(0xD7, "house command 6 "); }), [&] {
               seen.pieceSent = ShardLogged(0xD7, "house command 6 " + std::to_string(mkdata::house::kItemFloorPlank) +
                                                      " " + std::to_string(kDx) + " " + std::to_string(kDy));
               qxtest::RightClick(qxtest::ScreenPointOfGump(CHouseComponentsGump::Instance(), 300, 100));
           });
    s.Step("the end of the design",
           qxtest::Network(
               "the design's bar gone and the shard's end note",
               [this] { return CHouseComponentsGump::Instance() == nullptr && ShardLogged(0xD7, "house command 12"); }),
           [&] {
               seen.designEnded = true;
               // The design closed the item windows; the menu bar opens the paperdoll again.
               if (doll() == nullptr) openPaperdoll();
           });
    s.Step("the paperdoll again",
           qxtest::Network("the paperdoll", [=] { return doll() != nullptr; }) && qxtest::Passes(5),
           [=] { qxtest::Click(qxtest::ScreenPointOfGump(doll(), 185 + 30, 98 + 10)); });  // Log Out
    s.Step("the login screen after the log out",
           qxtest::Until("the login panel",
                         [&] {
                             if (auto* question = GumpCast<CYesNoGump>(CGumpManager::GetModalGump())) {
                                 if (s.passesInStep() == 5) qxtest::Click(Centre(question->yesButton));
                                 return false;
                             }
                             return !CApp::session().inWorld && panel() != nullptr;
                         }),
           [&] {
               seen.loginAgain = true;
               qxp::PostMessage(qxp::WM_CLOSE);
           })
        .Within(200);
    s.QuitWhenDone(false);
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_FALSE(s.failed()) << s.Where();
    EXPECT_EQ(seen.videos,
              (std::vector<std::string>{mkdata::kFirstLogoVideo, mkdata::kSecondLogoVideo, mkdata::kIntroVideo}));
    EXPECT_EQ(seen.account, "tester");
    EXPECT_EQ(seen.password, "") << "a key of the videos reached the login panel";
    EXPECT_TRUE(seen.accountLogin);
    EXPECT_TRUE(seen.shardChosen);
    EXPECT_TRUE(seen.played);
    EXPECT_TRUE(seen.inWorld);
    EXPECT_EQ(seen.paperdollShown, kPaperdollPaper) << "the paperdoll is on the screen";
    EXPECT_TRUE(seen.designBegun);
    EXPECT_TRUE(seen.pieceSent) << "the piece went to the tile where it was clicked";
    EXPECT_TRUE(seen.designEnded);
    EXPECT_TRUE(seen.loginAgain);
}

}  // namespace
