// The demo's road as a new user walks it, on the first start of a generated install against the
// loopback test shard: Space over each of the two logos and the intro, the password typed into
// the login panel that opened with the account filled in, Enter on the shard list, the arrow on
// the character list, the menu bar's Paperdoll, "design" said and a floor piece placed on a tile
// where it is drawn, a right click ending the design, and the paperdoll's Log Out answered Yes.
// Every step goes through the window procedure at the places things are drawn; each is checked
// on what the shard received and on the presented screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/video_playback.h"
#include "app/app.h"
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
#include "login/yes_no_gump.h"
#include "mkdata/house_design_data.h"
#include "mkdata/video_writers.h"
#include "platform/events.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "testshard/shard_house_design.h"
#include "windows/house_components_gump.h"
#include "world/house_design.h"
#include "world/house_preview_component.h"
#include "world/object_manager.h"
#include "world/objects.h"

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
        qxtest::Presented() = qxtest::PresentedPart{};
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
    const qxtest::PresentedPart& shot = qxtest::Presented();
    const int32_t w = shot.part.Width();
    const int32_t x = p.x - shot.part.left, y = p.y - shot.part.top;
    if (x < 0 || y < 0 || x >= w || y >= shot.part.Height() || shot.rgb.size() != size_t(w) * shot.part.Height() * 3)
        return {};
    const uint8_t* px = shot.rgb.data() + (size_t(y) * w + x) * 3;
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
    for (int32_t gy = 0; gy < 480; gy += 2)
        for (int32_t gx = 0; gx < 640; gx += 2)
            if (qxtest::OverGameArea(gx, gy) && ClientMapGumpWorld().ObjectAt(gx, gy) == marker) {
                sx += gx;
                sy += gy;
                ++n;
            }
    if (n == 0) return {};
    return {origin.x + int32_t(sx / n), origin.y + int32_t(sy / n)};
}

TEST_F(LiveDemoRoad, ANewUserWalksTheDemoFromTheVideosToTheLogOut) {
    StartShard(TesterShard(), 150000, LoginFile::KeepGenerated);
    enum class Phase {
        Videos,
        Password,
        Shards,
        Characters,
        World,
        Paperdoll,
        Design,
        Floors,
        Piece,
        Place,
        EndDesign,
        LogOut,
        Answer,
        Done
    } phase = Phase::Videos;
    struct {
        std::vector<std::string> videos;
        std::string account, password = "?";
        bool accountLogin = false, shardChosen = false, played = false, inWorld = false;
        Rgb paperdollShown{};
        bool designBegun = false, pieceSent = false, designEnded = false, loginAgain = false;
        std::string stoppedAt;
    } seen;
    int pass = 0, phaseFrom = 0;
    CVideoGump* pressedOver = nullptr;
    qxtest::Point dollPaper{};
    constexpr int32_t kDx = 1, kDy = 1;
    auto next = [&](Phase p) {
        phase = p;
        phaseFrom = pass;
    };
    // A step that does not come within its passes ends the road, saying where.
    auto late = [&](int passes, const char* where) {
        if (pass < phaseFrom + passes) return false;
        seen.stoppedAt = where;
        phase = Phase::Done;
        qxp::PostMessage(qxp::WM_CLOSE);
        return true;
    };
    bool timedOut = false;
    const int exitCode = RunProgram(kLimit, timedOut, [&] {
        ++pass;
        qxtest::Presented().part = ScreenRect{0, 0, 640, 480};
        qxtest::CapturePresentedFrames();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a network wait
        CVideoGump* video = CVideoGump::Current();
        CAcctLoginGump* panel = LoginGumps::AcctLogin();
        switch (phase) {
        case Phase::Videos:
            // Space once over each video, a few frames in.
            if (video != nullptr && video->playing) {
                if (video != pressedOver && GetVideoFrameNumber() >= 3) {
                    pressedOver = video;
                    seen.videos.push_back(video->videoName);
                    qxtest::PostKey(qxp::VK_SPACE, u' ');
                }
                return;
            }
            if (video != nullptr || panel == nullptr || CGumpManager::GetFocusGump() != panel->passwordField) return;
            next(Phase::Password);
            return;
        case Phase::Password:
            if (pass < phaseFrom + 3) return;
            seen.account = panel->accountField->GetText();
            seen.password = panel->passwordField->GetText();
            qxtest::Type("secret");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next(Phase::Shards);
            return;
        case Phase::Shards:
            if (CServerListGump::Current() == nullptr) {
                late(400, "the shard list");
                return;
            }
            seen.accountLogin = ShardLogged(0x80, "account 'tester' accepted");
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next(Phase::Characters);
            return;
        case Phase::Characters: {
            CLoginGump* list = CLoginGump::Current();
            if (list == nullptr || !list->visible || list->playButton == nullptr || LoginScreens::WaitingBoxOpen()) {
                late(400, "the character list");
                return;
            }
            if (pass < phaseFrom + 3) return;
            seen.shardChosen = ShardLogged(0xA0, "server 0");
            qxtest::Click(Centre(list->playButton));
            next(Phase::World);
            return;
        }
        case Phase::World: {
            CMenuBarGump* bar = CMenuBarGump::Current();
            if (!CApp::state().inWorld || bar == nullptr || !bar->visible || CObjectManager::GetPlayer() == nullptr) {
                late(400, "the world");
                return;
            }
            if (pass < phaseFrom + 10) return;
            seen.played = ShardLogged(0x5D, "play 'Tessa'");
            seen.inWorld = true;
            for (CGump* c = bar->firstChild; c != nullptr; c = c->nextSibling)
                if (c->tooltipTextNumber == CMenuBarGump::kFirstTooltip + 1) qxtest::Click(Centre(c));
            next(Phase::Paperdoll);
            return;
        }
        case Phase::Paperdoll: {
            CPaperdollGump* doll = FindPaperdoll(CObjectManager::GetPlayer()->serial);
            if (doll == nullptr) {
                late(200, "the paperdoll");
                return;
            }
            if (pass < phaseFrom + 5) return;
            dollPaper = qxtest::ScreenPointOfGump(doll, 200, 300);
            seen.paperdollShown = PresentedAt(dollPaper);
            qxtest::Type(testshard::kDesignWord);
            qxtest::PostKey(qxp::VK_RETURN, u'\r');
            next(Phase::Design);
            return;
        }
        case Phase::Design: {
            CHouseComponentsGump* bar = CHouseComponentsGump::Instance();
            if (bar == nullptr || !MarkerPoint(kDx, kDy).found()) {
                late(200, "the design");
                return;
            }
            if (pass < phaseFrom + 5) return;
            seen.designBegun = ShardLogged(0xAD, "says 'design'");
            qxtest::Click(qxtest::ScreenPointOfGump(bar, 70 + 8, 40 + 8));  // floors
            next(Phase::Floors);
            return;
        }
        case Phase::Floors: {
            CHouseComponentsGump* bar = CHouseComponentsGump::Instance();
            if (bar == nullptr || bar->mode != CHouseComponentsGump::kFloors) {
                late(100, "the floors");
                return;
            }
            qxtest::Click(qxtest::ScreenPointOfGump(bar, 132 + 20, 36 + 25));  // the first piece
            next(Phase::Piece);
            return;
        }
        case Phase::Piece:
            if (HouseDesign::GetTool() != kHouseToolPlace || !CApp::IsTargeting()) {
                late(100, "the chosen piece");
                return;
            }
            qxtest::Click(MarkerPoint(kDx, kDy));
            next(Phase::Place);
            return;
        case Phase::Place:
            if (!ShardLogged(0xD7, "house command 6 ")) {
                late(100, "the placed piece");
                return;
            }
            seen.pieceSent = ShardLogged(0xD7, "house command 6 " + std::to_string(mkdata::house::kItemFloorPlank) +
                                                   " " + std::to_string(kDx) + " " + std::to_string(kDy));
            qxtest::RightClick(qxtest::ScreenPointOfGump(CHouseComponentsGump::Instance(), 300, 100));
            next(Phase::EndDesign);
            return;
        case Phase::EndDesign: {
            if (CHouseComponentsGump::Instance() != nullptr || !ShardLogged(0xD7, "house command 12")) {
                late(100, "the end of the design");
                return;
            }
            seen.designEnded = true;
            CPaperdollGump* doll = FindPaperdoll(CObjectManager::GetPlayer()->serial);
            if (doll == nullptr) {
                // The design closed the item windows; the menu bar opens the paperdoll again.
                for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
                    if (c->tooltipTextNumber == CMenuBarGump::kFirstTooltip + 1) qxtest::Click(Centre(c));
                next(Phase::LogOut);
                return;
            }
            next(Phase::LogOut);
            return;
        }
        case Phase::LogOut: {
            CPaperdollGump* doll = FindPaperdoll(CObjectManager::GetPlayer()->serial);
            if (doll == nullptr) {
                late(200, "the paperdoll again");
                return;
            }
            if (pass < phaseFrom + 5) return;
            qxtest::Click(qxtest::ScreenPointOfGump(doll, 185 + 30, 98 + 10));  // Log Out
            next(Phase::Answer);
            return;
        }
        case Phase::Answer: {
            if (auto* question = dynamic_cast<CYesNoGump*>(CGumpManager::GetModalGump())) {
                if (pass == phaseFrom + 5) qxtest::Click(Centre(question->yesButton));
                return;
            }
            if (CApp::state().inWorld || LoginGumps::AcctLogin() == nullptr) {
                late(200, "the login screen after the log out");
                return;
            }
            seen.loginAgain = true;
            next(Phase::Done);
            qxp::PostMessage(qxp::WM_CLOSE);
            return;
        }
        case Phase::Done: return;
        }
    });
    EXPECT_FALSE(timedOut) << "phase " << static_cast<int>(phase);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen.stoppedAt, "");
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
