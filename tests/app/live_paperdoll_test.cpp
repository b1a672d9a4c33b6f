// The paperdoll and the status sheet as the running client shows them: the whole program starts
// on a generated install (SDL's dummy video driver), logs in to the loopback test shard through
// the window procedure, pulls a mobile's status bar out of the world, opens the player's paperdoll
// from the menu bar, the status sheet from the paperdoll's status button, toggles a stat lock and
// double-clicks the backpack on the paperdoll, which opens as a window; the worn shirt is dragged
// off the figure into it and a spare one from it onto the figure, which the player then wears.
// Everything is read back through the real windows and the shard's log.
//
// A second run arms the player ("arm") with the paperdoll open, which then shows the blade in the
// figure's hand; a single click on each of the two small gems shows its label, and a double click
// on the virtue gem asks the shard for the virtue window with a well-formed dialog reply, and
// one on the profile gem opens the profile.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "gumps/container_gump.h"
#include "gumps/drag_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "support/window_as.h"
#include "world/picking.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "graphics/text_record.h"
#include "gumps/bark_gump.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_skills.h"
#include "testshard/shard_world.h"
#include "text_layout_check.h"
#include "window_look.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
constexpr uint32_t kBackpack = testshard::ShardWorld::kBackpack;
constexpr uint32_t kGuard = testshard::ShardWorld::kGuard;
constexpr uint32_t kShirt = testshard::ShardWorld::kBackpackShirt;
constexpr uint32_t kWornShirt = 0x40000302;  // what the shard dresses the player in
constexpr int32_t kShirtLayer = 5;

// A window point where the world shows the mobile, or false.
bool PointOnMobile(uint32_t serial, int32_t& wx, int32_t& wy) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr) return false;
    const ScreenRect r = o->ScreenRectOf();
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; x += 2) {
            if (PickObjectAtScreenPoint(x, y, PickLand::Ignore) != o) continue;
            wx = x + GameAreaOffsetX();
            wy = y + GameAreaOffsetY();
            return true;
        }
    return false;
}

ScreenRect ScreenRectOf(CGump* g) {
    int32_t sx = 0, sy = 0;
    g->GumpToScreenCoords(sx, sy);
    const int32_t w = g->minimized ? g->minimizedWidth : g->width;
    const int32_t h = g->minimized ? g->minimizedHeight : g->height;
    return ScreenRect{sx, sy, sx + w, sy + h};
}

void Click(int32_t x, int32_t y) {
    qxp::TranslateMouseMove(x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, true, x, y);
    qxp::TranslateMouseButton(qxp::MouseButton::Left, false, x, y);
}

void ClickCentre(CGump* g) {
    const ScreenRect r = ScreenRectOf(g);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player == nullptr) return nullptr;
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
        if (g->IsPaperdollGump() && g->ownerSerial == player->serial) return qxtest::WindowAs<CPaperdollGump>(g);
    return nullptr;
}

// A window point over the contained item in its container's window, or false.
bool PointInWindow(CContainerGump* window, const CObj* item, int32_t& wx, int32_t& wy) {
    for (int32_t y = 0; y < window->height; ++y)
        for (int32_t x = 0; x < window->width; ++x)
            if (window->ItemAt(x, y) == item) {
                wx = x;
                wy = y;
                window->GumpToScreenCoords(wx, wy);
                return true;
            }
    return false;
}

CButtonGump* ChildButtonWithArt(CGump* parent, int32_t art) {
    for (CGump* c = parent->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump() && c->artId == art) return qxtest::WindowAs<CButtonGump>(c);
    return nullptr;
}

// Where the paperdoll finds a worn item on its figure (the backpack apart), counted, and of those
// the points where the frame shows the parchment at the picture's top left corner instead.
void WornItemsShown(CPaperdollGump* doll, const qxtest::PresentedFrame& frame, size_t& points, size_t& parchment) {
    points = parchment = 0;
    const qxtest::Point corner = qxtest::ScreenPointOfGump(doll, CPaperdollGump::kPictureX, CPaperdollGump::kPictureY);
    if (corner.x < 0 || corner.y < 0 || corner.x >= frame.width || corner.y >= frame.height) return;
    const uint16_t background = frame.At(corner.x, corner.y);
    for (int32_t y = 0; y < doll->height; ++y)
        for (int32_t x = 0; x < doll->width; ++x) {
            if (doll->LayerAt(x, y, false) < 0) continue;
            const qxtest::Point p = qxtest::ScreenPointOfGump(doll, x, y);
            if (p.x < 0 || p.y < 0 || p.x >= frame.width || p.y >= frame.height) continue;
            ++points;
            if (frame.At(p.x, p.y) == background) ++parchment;
        }
}

class LivePaperdoll : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        StartShard(TesterShard(), 90000);
    }

    bool ShardNoted(uint8_t id, const std::string& note) const {
        for (const testshard::LoggedMessage& m : shard->Log())
            if (m.game && m.id == id && m.note == note) return true;
        return false;
    }
};

TEST_F(LivePaperdoll, StatusBarPaperdollStatusSheetLocksAndBackpack) {
    qxtest::DummySdlVideo video;
    qxtest::Scenario s;
    bool timedOut = false;
    bool paperdollOpened = false, backpackUsed = false, lockSent = false;
    std::string statusName;
    uint16_t statusStrength = 0, statusGold = 0;
    uint8_t lockState = 0;
    int32_t backpackLayer = -2;
    qxtest::WindowLook dollLook, sheetLook;
    size_t wornPoints = 0, wornOnParchment = 0;
    std::string dollTitle;
    const qxtest::TextRecording recording;
    int32_t pullX = 0, pullY = 0;
    bool guardBarPulled = false, guardBarSmall = false;
    bool backpackOpened = false, takenOff = false, shirtWorn = false, slotHandedOver = false;
    int32_t shirtX = 0, shirtY = 0, figureX = 0, figureY = 0, packX = 0, packY = 0;
    uint32_t playerSerial = 0;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    auto barButtons = [] {
        // Children are kept front first, the last added first.
        std::vector<CGump*> buttons;
        for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
            if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
        return buttons;
    };
    auto sheet = []() -> CStatusGump* {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        return player ? CStatusGump::FindBySerial(player->serial) : nullptr;
    };
    auto framesDrawn = [](size_t n) {
        return qxtest::Wait{std::to_string(n) + " presented frames",
                            [n](const qxtest::StepClock& clock) { return clock.frames >= n; }, true};
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player's backpack", [] {
               const CPlayerMobile* player = CObjectManager::GetPlayer();
               return CMenuBarGump::Current() != nullptr && player != nullptr &&
                      player->GetLayerItem(CPaperdollGump::kBackpackLayer) != nullptr;
           }));
    // A press on the guard in the world, dragged away, pulls out its status bar.
    s.Step(
        "press on the guard",
        qxtest::Frames(5) && qxtest::Until("a point on the guard", [&] { return PointOnMobile(kGuard, pullX, pullY); }),
        [&] {
            qxp::TranslateMouseMove(pullX, pullY);
            qxp::TranslateMouseButton(qxp::MouseButton::Left, true, pullX, pullY);
        });
    uint64_t ticksAtPull = 0;
    s.Step("pull", qxtest::Now(), [&] {
        ticksAtPull = MouseTimerWorkCount();
        qxp::TranslateMouseMove(pullX + 12, pullY + 12);
    });
    // The drag notices come with the mouse manager's ticks, on the timer's own thread, which a
    // loaded machine may hold back for any number of passes: ten passes and a few of its ticks
    // (the pointer moves on every pass, so the timer never rests).
    s.Step("release the pull",
           qxtest::Wait{"ten passes of the drag and three mouse ticks",
                        [&](const qxtest::StepClock& clock) {
                            if (clock.passes >= 10 && MouseTimerWorkCount() >= ticksAtPull + 3) return true;
                            std::this_thread::sleep_for(std::chrono::milliseconds(30));
                            qxp::TranslateMouseMove(pullX + 12 + (s.pass() & 1), pullY + 12);
                            return false;
                        }},
           [&] {
               qxp::TranslateMouseMove(pullX + 30, pullY + 20);
               qxp::TranslateMouseButton(qxp::MouseButton::Left, false, pullX + 30, pullY + 20);
           });
    s.Step("the guard's bar",
           qxtest::Network("the guard's status bar, its status asked",
                           [&] {
                               return CStatusGump::FindBySerial(kGuard) != nullptr &&
                                      ShardNoted(0x34, "status " + std::to_string(kGuard)) && barButtons().size() >= 2;
                           }),
           [&] {
               guardBarPulled = true;
               guardBarSmall = CStatusGump::FindBySerial(kGuard)->minimized;
               // The bar's second button asks for the player's own paperdoll.
               ClickCentre(barButtons()[1]);
           });
    s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [&] { paperdollOpened = true; });
    s.Step("look at the paperdoll, then open the status sheet", framesDrawn(3), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        if (doll == nullptr) return s.Fail("the paperdoll went");
        // The paperdoll alone, before the status sheet opens beside it.
        dollLook = qxtest::LookAt(doll, qxtest::Frame{frame.width, frame.height, frame.pixels});
        dollTitle = doll->title;
        WornItemsShown(doll, frame, wornPoints, wornOnParchment);
        CButtonGump* status = ChildButtonWithArt(doll, 2027);
        if (status == nullptr) return s.Fail("the paperdoll has no status button");
        ClickCentre(status);
    });
    s.Step("the status sheet",
           qxtest::Network("the player's status sheet with its locks",
                           [&] {
                               CStatusGump* g = sheet();
                               return g != nullptr && g->record.name[0] != 0 && g->lockButtons[0] != nullptr &&
                                      g->lockButtons[0]->visible;
                           }),
           [&] {
               CStatusGump* g = sheet();
               statusName = g->record.name;
               statusStrength = g->record.strength;
               statusGold = static_cast<uint16_t>(g->record.gold);
               ClickCentre(g->lockButtons[0]);
           });
    s.Step("the lock",
           qxtest::Network("the shard noting the lock", [&] { return ShardNoted(0xBF, "stat lock strength -> 1"); }),
           [&] {
               lockSent = true;
               if (CStatusGump* g = sheet()) lockState = g->locks[0];
               // Rest the pointer where no button is hovered, then let a few frames pass.
               qxp::TranslateMouseMove(5, 470);
           });
    s.Step("look at the sheet, then use the backpack", qxtest::Frames(5), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        CStatusGump* g = sheet();
        if (doll == nullptr || g == nullptr) return s.Fail("the paperdoll or the sheet went");
        const ScreenRect open = ScreenRectOf(doll);
        sheetLook = qxtest::LookAt(g, qxtest::Frame{frame.width, frame.height, frame.pixels});
        // The backpack's picture hangs at the figure's right: a double click on it.
        const int32_t bx = open.left + CPaperdollGump::kBackpackX + 148;
        const int32_t by = open.top + CPaperdollGump::kPictureY + 100;
        backpackLayer = doll->LayerAt(bx - open.left, by - open.top, true);
        Click(bx, by);
        Click(bx, by);
    });
    s.Step("the use",
           qxtest::Network("the shard noting the backpack's use",
                           [&] { return ShardNoted(0x06, "use " + std::to_string(kBackpack)); }),
           [&] { backpackUsed = true; });
    // The shard answers with the backpack's window and contents.
    s.Step("the backpack",
           qxtest::Network("the backpack's window with the shirt",
                           [&] {
                               CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(kBackpack));
                               CDynamicObj* shirt = CObjectManager::FindObject(kShirt);
                               return window != nullptr && shirt != nullptr && PlayerPaperdoll() != nullptr &&
                                      PointInWindow(window, shirt, shirtX, shirtY);
                           }),
           [&] {
               backpackOpened = true;
               // The shirt slot is taken: first the worn shirt comes off the figure into the pack.
               CPaperdollGump* doll = PlayerPaperdoll();
               const ScreenRect open = ScreenRectOf(doll);
               figureX = -1;
               for (int32_t y = 0; y < doll->height && figureX < 0; y += 2)
                   for (int32_t x = 0; x < doll->width; x += 2)
                       if (doll->LayerAt(x, y, false) == kShirtLayer &&
                           CGumpManager::GetGumpAt(open.left + x, open.top + y, nullptr, true) == doll) {
                           figureX = open.left + x;
                           figureY = open.top + y;
                           break;
                       }
               if (figureX < 0) return s.Fail("the worn shirt is nowhere on the figure");
               qxp::TranslateMouseMove(figureX, figureY);
               qxp::TranslateMouseButton(qxp::MouseButton::Left, true, figureX, figureY);
           });
    s.Step("take the shirt off", qxtest::Now(), [&] { qxp::TranslateMouseMove(figureX + 6, figureY + 6); });
    s.Step("over the pack",
           qxtest::Until("the shirt held and the backpack's window",
                         [] {
                             return CDragGump::Current() != nullptr &&
                                    ContainerGumpOf(CObjectManager::FindObject(kBackpack)) != nullptr;
                         }),
           [&] {
               CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(kBackpack));
               // Still over the figure: the emptied slot shows the shirt.
               if (CPaperdollGump* doll = PlayerPaperdoll())
                   slotHandedOver = CDragGump::Current()->hoverPaperdoll == doll && doll->shownLayer == kShirtLayer;
               // An empty spot of the pack's item area.
               packX = -1;
               for (int32_t y = window->height / 2; y < window->height && packX < 0; y += 4)
                   for (int32_t x = window->width / 2; x < window->width; x += 4) {
                       int32_t sx = x, sy = y;
                       window->GumpToScreenCoords(sx, sy);
                       if (window->ItemAt(x, y) == nullptr &&
                           CGumpManager::GetGumpAt(sx, sy, CDragGump::Current(), true) == window) {
                           packX = sx;
                           packY = sy;
                           break;
                       }
                   }
               if (packX < 0) return s.Fail("no empty spot in the backpack");
               qxp::TranslateMouseMove(packX, packY);
           });
    s.Step("drop into the pack", qxtest::Frames(2),
           [&] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, packX, packY); });
    s.Step("taken off",
           qxtest::Network("the old shirt in the backpack, the new one in its window",
                           [&] {
                               const CPlayerMobile* player = CObjectManager::GetPlayer();
                               CDynamicObj* old = CObjectManager::FindObject(kWornShirt);
                               if (player == nullptr || player->GetLayerItem(kShirtLayer) != nullptr ||
                                   old == nullptr || old->container != CObjectManager::FindObject(kBackpack))
                                   return false;
                               takenOff = true;
                               CContainerGump* window = ContainerGumpOf(CObjectManager::FindObject(kBackpack));
                               CDynamicObj* shirt = CObjectManager::FindObject(kShirt);
                               return window != nullptr && shirt != nullptr &&
                                      PointInWindow(window, shirt, shirtX, shirtY);
                           }),
           [&] {
               qxp::TranslateMouseMove(shirtX, shirtY);
               qxp::TranslateMouseButton(qxp::MouseButton::Left, true, shirtX, shirtY);
           });
    // More than 4 pixels with the button held picks the shirt up.
    s.Step("pick up the shirt", qxtest::Now(), [&] { qxp::TranslateMouseMove(shirtX + 6, shirtY + 6); });
    s.Step("over the figure",
           qxtest::Until("the shirt held and the paperdoll",
                         [] { return CDragGump::Current() != nullptr && PlayerPaperdoll() != nullptr; }),
           [&] {
               // Over the figure where the old shirt was.
               shirtX = figureX;
               shirtY = figureY;
               qxp::TranslateMouseMove(shirtX, shirtY);
           });
    s.Step("drop the shirt", qxtest::Frames(2),  // the shirt followed the mouse
           [&] { qxp::TranslateMouseButton(qxp::MouseButton::Left, false, shirtX, shirtY); });
    s.Step("worn",
           qxtest::Network("the shirt worn",
                           [] {
                               const CPlayerMobile* player = CObjectManager::GetPlayer();
                               const CDynamicObj* worn = player ? player->GetLayerItem(kShirtLayer) : nullptr;
                               return worn != nullptr && worn->serial == kShirt;
                           }),
           [&] {
               shirtWorn = true;
               playerSerial = CObjectManager::GetPlayer()->serial;
           });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(guardBarPulled) << "a mobile dragged out of the world brings its status bar";
    EXPECT_TRUE(guardBarSmall);
    EXPECT_TRUE(paperdollOpened);
    EXPECT_EQ(statusName, "Tessa");
    EXPECT_EQ(statusStrength, 40);
    EXPECT_EQ(statusGold, 100);
    EXPECT_TRUE(lockSent);
    EXPECT_EQ(lockState, 1);
    EXPECT_EQ(backpackLayer, CPaperdollGump::kBackpackLayer);
    EXPECT_TRUE(backpackUsed);
    EXPECT_TRUE(backpackOpened) << "the backpack opens as a window holding the shard's items";
    EXPECT_TRUE(slotHandedOver) << "the paperdoll the shirt came off shows it in its emptied slot";
    EXPECT_TRUE(takenOff) << "the worn shirt dragged off the figure into the backpack";
    EXPECT_TRUE(shirtWorn) << "the shirt dropped on the figure is worn, as the shard answered";
    char wear[64];
    std::snprintf(wear, sizeof wear, "wear %08X layer %d on %08X", kShirt, kShirtLayer, playerSerial);
    EXPECT_TRUE(ShardNoted(0x13, wear)) << wear;
    char intoPack[64];
    std::snprintf(intoPack, sizeof intoPack, "drop %08X amount 1 at ", kWornShirt);
    bool dropped = false;
    for (const testshard::LoggedMessage& m : shard->Log())
        dropped |= m.game && m.id == 0x08 && m.note.rfind(intoPack, 0) == 0 &&
                   m.note.find("container 40000200: into the backpack") != std::string::npos;
    EXPECT_TRUE(dropped) << "the worn shirt went into the backpack";
    EXPECT_TRUE(ShardSaw(0x34));
    // The paperdoll's and the sheet's looks are still being tuned: what they must show, not how.
    const auto u16 = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    EXPECT_TRUE(dollLook.onScreen) << "the paperdoll lies wholly on the screen";
    EXPECT_NE(dollTitle.find(statusName), std::string::npos) << "the paperdoll's title names the player";
    EXPECT_TRUE(qxtest::Shows(dollLook, u16(dollTitle))) << "the paperdoll shows its title \"" << dollTitle << "\"";
    for (const std::string& fault : dollLook.faults) ADD_FAILURE() << "paperdoll: " << fault;
    EXPECT_GT(dollLook.ownPixels, 0u);
    EXPECT_EQ(dollLook.overdrawn, 0u) << "no world over the paperdoll, here: " << dollLook.overdrawnAt.left << ","
                                      << dollLook.overdrawnAt.top << " to " << dollLook.overdrawnAt.right << ","
                                      << dollLook.overdrawnAt.bottom;
    // The figure's clothes are pictures, not words: where the paperdoll finds a worn item, the
    // frame shows it.
    EXPECT_GT(wornPoints, 0u) << "the figure wears something the paperdoll can point at";
    EXPECT_LT(wornOnParchment * 20, wornPoints) << "the worn items are drawn on the figure, not left as parchment";
    EXPECT_TRUE(sheetLook.onScreen) << "the status sheet lies wholly on the screen";
    for (const std::string& words : {statusName, std::to_string(statusStrength), std::to_string(statusGold)})
        EXPECT_TRUE(qxtest::Shows(sheetLook, u16(words))) << "the status sheet shows \"" << words << "\"";
    for (const std::string& fault : sheetLook.faults) ADD_FAILURE() << "status sheet: " << fault;
    EXPECT_GT(sheetLook.ownPixels, 0u);
    // No world over the sheet. Its figures, from the strength column to the weight, reach the
    // frame otherwise than its pixel blocks hold them (some 850 of its 76,000 pixels), so the frame
    // may differ from the blocks there: in under one pixel of fifty.
    EXPECT_LT(sheetLook.overdrawn * 50, sheetLook.ownPixels)
        << "no world over the status sheet, here: " << sheetLook.overdrawnAt.left << "," << sheetLook.overdrawnAt.top
        << " to " << sheetLook.overdrawnAt.right << "," << sheetLook.overdrawnAt.bottom;
}

// A speech label hanging from the window shows the text in the last presented frame, over the
// window itself (where the click was), not somewhere else on the screen.
bool LabelShown(CGump* window, const std::u16string& text) {
    const qxtest::PresentedFrame& f = qxtest::LastPresented();
    if (f.empty() || window == nullptr) return false;
    const qxtest::Frame frame{f.width, f.height, f.pixels};
    const ScreenRect over = ScreenRectOf(window);
    for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling) {
        if (!g->IsBarkGump() || !g->visible || CBarkGump::AnchorOf(g) != window) continue;
        for (const qxtest::ShownText& t : qxtest::ShownTexts(g, frame))
            if (t.text == text && t.screen.left >= over.left && t.screen.top >= over.top &&
                t.screen.right <= over.right && t.screen.bottom <= over.bottom)
                return true;
    }
    return false;
}

// The shard answers profile requests with its books option.
class LivePaperdollGems : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions o = TesterShard();
        o.books = true;
        StartShard(o, 90000);
    }
};

TEST_F(LivePaperdollGems, TheBladeTheGemsAndTheVirtueRequest) {
    qxtest::DummySdlVideo video;
    textrec::Start();
    qxtest::Scenario s;
    bool timedOut = false;
    bool armed = false, bladeOnFigure = false, bladeDrawn = false;
    bool profileLabel = false, partyLabel = false, noPartyWindow = false, profileOpened = false;
    uint32_t playerSerial = 0;
    std::vector<uint8_t> before;
    ScreenRect dollRect{};
    qxtest::Point bladeAt;
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }));
    s.Step("open the paperdoll", qxtest::Passes(4), [&] {  // drawn where the picking finds it
        const qxtest::Point at = qxtest::ScreenPointOfObject(CObjectManager::GetPlayer());
        if (!at.found()) return s.Fail("the player is not where the picking looks");
        qxtest::Click(at);
        qxtest::Click(at);
    });
    s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }));
    s.Step("arm", qxtest::Frames(3), [&] {
        dollRect = ScreenRectOf(PlayerPaperdoll()).Intersect(ScreenRect{0, 0, frame.width, frame.height});
        before = frame.Rgb(dollRect);
        playerSerial = CObjectManager::GetPlayer()->serial;
        qxtest::Say("arm");
    });
    s.Step("armed",
           qxtest::Network("the blade in the player's hand",
                           [] {
                               const CPlayerMobile* player = CObjectManager::GetPlayer();
                               const CDynamicObj* blade = player != nullptr ? player->GetLayerItem(1) : nullptr;
                               return blade != nullptr && blade->serial == testshard::kBladeSerial;
                           }),
           [&] { armed = true; });
    s.Step("the blade on the figure", qxtest::Frames(3), [&] {
        CPaperdollGump* doll = PlayerPaperdoll();
        if (doll == nullptr) return s.Fail("the paperdoll went");
        // Where the figure shows the blade, the window's picture changed since it was armed.
        const std::vector<uint8_t> after = frame.Rgb(dollRect);
        for (int32_t y = 0; y < doll->height && !bladeAt.found(); ++y)
            for (int32_t x = 0; x < doll->width; ++x) {
                if (doll->LayerAt(x, y, false) != 1) continue;
                bladeOnFigure = true;
                const qxtest::Point p = qxtest::ScreenPointOfGump(doll, x, y);
                if (p.x < dollRect.left || p.y < dollRect.top || p.x >= dollRect.right || p.y >= dollRect.bottom ||
                    after.size() != before.size())
                    continue;
                const size_t at =
                    (size_t(p.y - dollRect.top) * size_t(dollRect.Width()) + size_t(p.x - dollRect.left)) * 3;
                if (std::memcmp(&before[at], &after[at], 3) != 0) {
                    bladeDrawn = true;
                    bladeAt = p;
                    break;
                }
            }
        // A single click on the profile gem.
        qxtest::Click(qxtest::ScreenPointOfGump(doll, CPaperdollGump::kGemX + 6, CPaperdollGump::kGemY + 6));
    });
    s.Step(
         "the profile label",
         qxtest::Until("\"Character Profile\" over the window",
                       [] { return LabelShown(PlayerPaperdoll(), u"Character Profile"); }),
         [&] {
             profileLabel = true;
             CPaperdollGump* doll = PlayerPaperdoll();
             qxtest::Click(qxtest::ScreenPointOfGump(doll, CPaperdollGump::kSecondGemX + 8, CPaperdollGump::kGemY + 6));
         })
        .Within(100);
    s.Step("the party label",
           qxtest::Until("\"Party Manifest\" over the window",
                         [] { return LabelShown(PlayerPaperdoll(), u"Party Manifest"); }),
           [&] {
               partyLabel = true;
               // A single click opens nothing.
               noPartyWindow = true;
               for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                   noPartyWindow = noPartyWindow && std::string(g->nameTag) != "PartyGump";
               // A double click on the virtue gem.
               const qxtest::Point gem = qxtest::ScreenPointOfGump(PlayerPaperdoll(), 96, 20);
               qxtest::Click(gem);
               qxtest::Click(gem);
           })
        .Within(100);
    s.Step("the virtue request", qxtest::ShardNoted(*shard, "dialog reply"), [] {
        // A double click on the profile gem asks for the profile, which opens as a window.
        const qxtest::Point gem =
            qxtest::ScreenPointOfGump(PlayerPaperdoll(), CPaperdollGump::kGemX + 6, CPaperdollGump::kGemY + 6);
        qxtest::Click(gem);
        qxtest::Click(gem);
    });
    s.Step("the profile",
           qxtest::Network("the profile window",
                           [&] {
                               for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr; g = g->nextSibling)
                                   if (std::string(g->nameTag) == "profile gump") return true;
                               return false;
                           }),
           [&] { profileOpened = true; });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());
    textrec::Stop();

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(armed);
    EXPECT_TRUE(bladeOnFigure) << "the blade's picture lies on the figure";
    EXPECT_TRUE(bladeDrawn) << "the open paperdoll showed the blade once the player was armed";
    EXPECT_TRUE(profileLabel);
    EXPECT_TRUE(partyLabel);
    EXPECT_TRUE(noPartyWindow);
    EXPECT_TRUE(profileOpened) << "a double click on the profile gem opens the profile";
    // The reply names the player, button 1 of dialog 461, the mobile as its one switch and no
    // text entries; a short one the shard calls malformed.
    std::string reply;
    for (const testshard::LoggedMessage& m : shard->Log())
        if (m.game && m.id == 0xB1) reply = m.note;
    char expected[128];
    std::snprintf(expected, sizeof expected, "dialog reply serial 0x%X gump 0x1CD button 1 switches [%u] entries []",
                  playerSerial, playerSerial);
    EXPECT_EQ(reply, expected);
}

}  // namespace
