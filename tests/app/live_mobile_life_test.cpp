// Mobiles as the running client shows them: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard, input through the window procedure, the
// pictures read from the presented frames.
//
// What the walker says walks with it; a mobile's status bar closes when the shard takes the
// mobile away; the label of an item the player wears shows on the paperdoll where it was
// clicked; a step ends the player's bow.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "graphics/screen_rect.h"
#include "gumps/bark_gump.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_menubar.h"
#include "gumps/map_gump.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "gumps/window_handles.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_world.h"
#include "testshard/test_shard.h"
#include "world/anim_lists.h"
#include "world/map_manager.h"
#include "world/movement.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/picking.h"

namespace {

using qxtest::Point;
using testshard::ShardWorld;

constexpr auto kLimit = std::chrono::seconds(60);
constexpr int32_t kShirtLayer = 5;
// What the shard says when a mobile is used.
constexpr const char* kGreeting = "Greetings, traveller.";

CMobile* MobileOf(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o != nullptr && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// A window point where the world shows the mobile, or not found.
Point PointOnMobile(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    if (o == nullptr) return {};
    const ScreenRect r = o->ScreenRectOf();
    for (int32_t y = (r.top + r.bottom) / 2; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; x += 2)
            if (PickObjectAtScreenPoint(x, y, PickLand::Ignore) == o && qxtest::OverGameArea(x, y))
                return {x + GameAreaOffsetX(), y + GameAreaOffsetY()};
    return {};
}

// The menu bar's buttons, first to last (children are kept front first, the last added first).
std::vector<CGump*> MenuBarButtons() {
    std::vector<CGump*> buttons;
    if (CMenuBarGump::Current() == nullptr) return buttons;
    for (CGump* c = CMenuBarGump::Current()->firstChild; c != nullptr; c = c->nextSibling)
        if (c->IsButtonGump()) buttons.insert(buttons.begin(), c);
    return buttons;
}

Point Centre(CGump* g) { return qxtest::ScreenPointOfGump(g, g->width / 2, g->height / 2); }

CPaperdollGump* PlayerPaperdoll() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player != nullptr ? FindPaperdoll(player->serial) : nullptr;
}

// The share of the text's lit pixels that the last presented frame shows at the text's place
// (0 when nothing of it is on the frame).
double ShownShare(CBarkGump* text) {
    const qxtest::PresentedFrame& frame = qxtest::LastPresented();
    uint16_t* block = text != nullptr && text->frames != nullptr ? text->frames[0] : nullptr;
    if (frame.empty() || block == nullptr) return 0;
    const uint16_t* pixels = PixelBlockPixels(block);
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    int32_t lit = 0, shown = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t v = pixels[size_t(y) * size_t(w) + size_t(x)];
            if (v == 0) continue;
            ++lit;
            const Point at = qxtest::ScreenPointOfGump(text, x, y);
            if (at.x >= 0 && at.y >= 0 && at.x < frame.width && at.y < frame.height && frame.At(at.x, at.y) == v)
                ++shown;
        }
    return lit == 0 ? 0 : double(shown) / double(lit);
}

// Where a text over the speaker belongs now: centred over the speaker's drawn figure, its
// bottom at the figure's top plus 4 (game-area pixels).
struct Anchor {
    int32_t x = 0, y = 0;
};
Anchor AnchorOver(const CObj* speaker) {
    const ScreenRect r = speaker->rect;
    return {r.left + (r.right - r.left) / 2 - GraphicManager::GetViewScrollX(),
            r.top + 4 - GraphicManager::GetViewScrollY()};
}

using LiveMobileLife = qxtest::ClientOnShard;

TEST_F(LiveMobileLife, TheWalkersWordsWalkWithIt) {
    qxtest::DummySdlVideo video;
    {
        // Texts stay a hundred thousand times as long as they would (the user's own setting), so
        // that the greeting outlasts the walker's pause whatever the machine's speed: the client's
        // passes run on the program's clock, as fast as they can on an idle machine, and the
        // shard's steps on the wall clock.
        std::ofstream cfg(install.path() / "qx.cfg", std::ios::binary | std::ios::app);
        cfg << "BarkTimeModifier=10000000\r\n";
    }
    StartShard(TesterShard(), 90000);
    qxtest::Scenario s;
    bool timedOut = false;
    Point on;
    CBarkGump* words = nullptr;
    int32_t saidAtX = 0, saidAtY = 0, textX0 = 0, textY0 = 0;
    std::string said;
    Anchor anchor;
    int32_t textX = 0, textBottom = 0, textWidth = 0, textHeight = 0;
    double share = 0;
    bool stepped = false;
    auto walker = [] { return MobileOf(ShardWorld::kLoopMobile); };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the walker", [&] { return walker() != nullptr; }));
    s.Step("greet the walker",
           qxtest::Frames(5) && qxtest::Until("a point on the walker, standing low on the screen",
                                              [&] {
                                                  const CMobile* m = walker();
                                                  if (m == nullptr || m->stepsLeft != 0 || m->queuedSteps != 0)
                                                      return false;
                                                  // Low enough on the screen that its words stand
                                                  // clear of the top edge and the menu bar.
                                                  if (AnchorOver(m).y < 80) return false;
                                                  on = PointOnMobile(ShardWorld::kLoopMobile);
                                                  return on.found();
                                              }),
           [&] {
               // A double click on a mobile uses it: the shard answers with a greeting over it.
               qxtest::Click(on);
               qxtest::Click(on);
           });
    // (A single click would have named the walker first; the greeting is the double click's.)
    s.Step("the greeting",
           qxtest::Network("the walker's greeting over it",
                           [&] {
                               const CMobile* m = walker();
                               return m != nullptr && m->overheadTexts != nullptr &&
                                      NewestTextOver(m)->text == kGreeting;
                           }),
           [&] {
               CMobile* m = walker();
               words = NewestTextOver(m);
               said = words->text;
               saidAtX = m->x;
               saidAtY = m->y;
               textX0 = words->x;
               textY0 = words->y;
           });
    // The walker takes its next step every 600 ms; the words live four seconds.
    s.Step("a step on",
           qxtest::Until("the walker on its next tile with its words",
                         [&] {
                             const CMobile* m = walker();
                             return m != nullptr && NewestTextOver(m) == words &&
                                    (m->x != saidAtX || m->y != saidAtY) && m->stepsLeft == 0 && m->queuedSteps == 0;
                         }),
           [&] { stepped = true; });
    s.Step("read the words", qxtest::Frames(2), [&] {
        CMobile* m = walker();
        if (m == nullptr || NewestTextOver(m) != words) return s.Fail("the words went before they were read");
        anchor = AnchorOver(m);
        textX = words->x;
        textWidth = words->width;
        textHeight = words->height;
        textBottom = words->y + words->height;
        share = ShownShare(words);
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_EQ(said, kGreeting);
    ASSERT_TRUE(stepped);
    EXPECT_LE(std::abs(textX + textWidth / 2 - anchor.x), 1) << "the words stand centred over the walker";
    EXPECT_EQ(textBottom, anchor.y) << "the words stand on the walker's head";
    EXPECT_TRUE(textX != textX0 || textBottom - textY0 != textHeight) << "the words moved with the walker";
    EXPECT_GT(share, 0.9) << "the words are drawn where they stand";
}

TEST_F(LiveMobileLife, TheBarOfAMobileTheShardTakesAwayCloses) {
    qxtest::DummySdlVideo video;
    StartShard(TesterShard(), 90000);
    qxtest::Scenario s;
    bool timedOut = false;
    Point pull;
    uint64_t ticksAtPull = 0;
    bool barOpen = false, guardBack = false;
    bool barAfter = true;
    constexpr uint32_t kGuard = ShardWorld::kGuard;

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the guard", [] { return MobileOf(kGuard) != nullptr; }));
    s.Step("press on the guard",
           qxtest::Frames(5) && qxtest::Until("a point on the guard",
                                              [&] {
                                                  pull = PointOnMobile(kGuard);
                                                  return pull.found();
                                              }),
           [&] { qxtest::Press(pull); });
    s.Step("pull", qxtest::Now(), [&] {
        ticksAtPull = MouseTimerWorkCount();
        qxp::TranslateMouseMove(pull.x + 12, pull.y + 12);
    });
    // The drag notices come with the mouse manager's ticks, on the timer's own thread.
    s.Step("release the pull",
           qxtest::Wait{"ten passes of the drag and three mouse ticks",
                        [&](const qxtest::StepClock& clock) {
                            if (clock.passes >= 10 && MouseTimerWorkCount() >= ticksAtPull + 3) return true;
                            std::this_thread::sleep_for(std::chrono::milliseconds(30));
                            qxp::TranslateMouseMove(pull.x + 12 + (s.pass() & 1), pull.y + 12);
                            return false;
                        }},
           [&] {
               qxp::TranslateMouseMove(pull.x + 30, pull.y + 20);
               qxp::TranslateMouseButton(qxp::MouseButton::Left, false, pull.x + 30, pull.y + 20);
           });
    s.Step("the guard's bar",
           qxtest::Until("the guard's status bar", [] { return CStatusGump::FindBySerial(kGuard) != nullptr; }), [&] {
               barOpen = true;
               qxp::TranslateMouseMove(5, 470);
               // The shard moves the player to the other facet: the town there is another one,
               // sent afresh after the old one's deletes.
               qxtest::Say("facet");
           });
    s.Step("the other facet",
           qxtest::Network("facet 1 with its guard",
                           [] { return MapManager::GetFacet() == 1 && MobileOf(kGuard) != nullptr; }),
           [&] { guardBack = true; });
    s.RoundTrip();
    s.Step("read", qxtest::Frames(2), [&] { barAfter = CStatusGump::FindBySerial(kGuard) != nullptr; });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(barOpen);
    ASSERT_TRUE(guardBack);
    EXPECT_FALSE(barAfter) << "the bar of the deleted guard closed";
    EXPECT_TRUE(ShardSaw(0xBF, 0x0C)) << "the shard heard that the bar closed";
}

TEST_F(LiveMobileLife, TheLabelOfAWornItemShowsOnThePaperdollWhereItWasClicked) {
    qxtest::DummySdlVideo video;
    StartShard(TesterShard(), 90000);
    qxtest::Scenario s;
    bool timedOut = false;
    Point onShirt, clicked;
    int32_t shirtX = 0, shirtY = 0;  // the clicked point in the paperdoll
    CBarkGump* label = nullptr;
    std::string text;
    int32_t labelMiddle = 0, labelBottom = 0;
    double share = 0;
    bool inFront = false;
    auto shirt = []() -> CDynamicObj* {
        const CPlayerMobile* player = CObjectManager::GetPlayer();
        return player != nullptr ? player->GetLayerItem(kShirtLayer) : nullptr;
    };

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the menu bar and the player's shirt",
                                                 [&] { return MenuBarButtons().size() >= 2 && shirt() != nullptr; }));
    s.Step("open the paperdoll", qxtest::Frames(3), [] { qxtest::Click(Centre(MenuBarButtons()[1])); });
    s.Step("the paperdoll", qxtest::Network("the player's paperdoll", [] { return PlayerPaperdoll() != nullptr; }),
           [&] {
               CPaperdollGump* doll = PlayerPaperdoll();
               for (int32_t y = 0; y < doll->height && !onShirt.found(); y += 2)
                   for (int32_t x = 0; x < doll->width; x += 2) {
                       const Point at = qxtest::ScreenPointOfGump(doll, x, y);
                       if (doll->LayerAt(x, y, false) == kShirtLayer &&
                           CGumpManager::GetGumpAt(at.x, at.y, nullptr, true) == doll) {
                           onShirt = at;
                           shirtX = x;
                           shirtY = y;
                           break;
                       }
                   }
               if (!onShirt.found()) return s.Fail("the shirt is nowhere on the paperdoll");
               // One click: once the double-click time is over, the paperdoll asks the shard
               // what the shirt is.
               qxtest::Click(onShirt);
           });
    s.Step("the label",
           qxtest::Network("the shirt's label",
                           [&] {
                               CDynamicObj* worn = shirt();
                               return worn != nullptr && worn->overheadTexts != nullptr;
                           }),
           [&] { label = NewestTextOver(shirt()); });
    s.Step("read the label", qxtest::Frames(3), [&] {
        if (shirt() == nullptr || NewestTextOver(shirt()) != label) return s.Fail("the label went");
        text = label->text;
        const Point corner = qxtest::ScreenPointOfGump(label, 0, 0);
        labelMiddle = corner.x + label->width / 2;
        labelBottom = corner.y + label->height;
        share = ShownShare(label);
        CPaperdollGump* doll = PlayerPaperdoll();
        if (doll == nullptr) return s.Fail("the paperdoll went");
        // Where the clicked point of the paperdoll is now (the window may have moved since).
        clicked = qxtest::ScreenPointOfGump(doll, shirtX, shirtY);
        for (CGump* g = CGumpManager::GetFrontGump(); g != nullptr && g != doll; g = g->nextSibling)
            inFront = inFront || g == label;
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    EXPECT_TRUE(ShardSaw(0x09)) << "the click asked the shard";
    EXPECT_EQ(text, "a linen shirt");
    EXPECT_LE(std::abs(labelMiddle - clicked.x), 1) << "the label is centred on the clicked shirt";
    EXPECT_EQ(labelBottom, clicked.y) << "the label stands on the clicked point";
    EXPECT_TRUE(inFront) << "the label lies in front of the paperdoll";
    EXPECT_GT(share, 0.9) << "the label is drawn";
}

TEST_F(LiveMobileLife, AStepEndsThePlayersBow) {
    qxtest::DummySdlVideo video;
    testshard::ShardOptions options = TesterShard();
    options.stillTown = true;
    StartShard(options, 90000);
    qxtest::Scenario s;
    bool timedOut = false;
    bool bowing = false, stepping = false, stillListed = true, actionShown = true;
    int32_t counterAtBow = 0;
    // Toward the lower right of the player in the 640 x 480 game area.
    const Point toward{GameAreaOffsetX() + 320 + 100, GameAreaOffsetY() + 240 + 100};

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld());
    s.Step("bow", qxtest::Frames(3), [] { qxtest::Say(ShardWorld::kBowWord); });
    s.Step("the bow",
           qxtest::Network("the player bowing",
                           [] {
                               CPlayerMobile* p = CObjectManager::GetPlayer();
                               return p != nullptr && p->actionActive != 0 && AnimationLists::IsOnList(p);
                           }),
           [&] {
               bowing = true;
               counterAtBow = Movement::Queue().animationCounter;
               // The right button held toward a direction walks.
               qxp::TranslateMouseMove(toward.x, toward.y);
               qxp::TranslateMouseButton(qxp::MouseButton::Right, true, toward.x, toward.y);
           });
    s.Step("the first frame of the step",
           qxtest::Until("the walk's first frame", [&] { return Movement::Queue().animationCounter != counterAtBow; }),
           [&] {
               qxp::TranslateMouseButton(qxp::MouseButton::Right, false, toward.x, toward.y);
               CPlayerMobile* p = CObjectManager::GetPlayer();
               stepping = true;
               stillListed = AnimationLists::IsOnList(p);
               actionShown = p->GetActionAnimation() != -1;
           });
    // The step's request may still be on its way when the first frame shows.
    s.Step("the step at the shard", qxtest::Network("the shard's walk request", [this] { return ShardSaw(0x02); }));
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(bowing);
    ASSERT_TRUE(stepping);
    EXPECT_FALSE(actionShown) << "the step shows the walk, not the bow";
    EXPECT_FALSE(stillListed) << "the bow's frames stop turning";
    EXPECT_TRUE(ShardSaw(0x02)) << "the step was asked for";
}

}  // namespace
