// Texts over the world stay on the game area: the whole program on a generated install (SDL's
// dummy video driver) in a window larger than the game area, so that the desk lies round the
// picture, against the loopback test shard with its crowd held still round the player. A
// walker far from the player, in the update range but beyond the picture's right or bottom
// edge, is hit: its damage number stands inside the game area, and nothing outside the game area
// changes in the presented frames while it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/graphic_tables.h"
#include "gumps/bark_gump.h"
#include "platform/window.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_crowd.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

using testshard::ShardCrowd;
using testshard::TestShard;

constexpr auto kLimit = std::chrono::seconds(90);
constexpr uint8_t kDamage = 47;

ScreenRect GameArea() {
    return ScreenRect{GameAreaOffsetX(), GameAreaOffsetY(), GameAreaOffsetX() + GraphicManager::GetScreenWidth(),
                      GameAreaOffsetY() + GraphicManager::GetScreenHeight()};
}

// The middle of the top of the mobile's drawn bounds in window coordinates, where its
// texts hang.
bool Head(const CMobile* m, int32_t& x, int32_t& y) {
    const ScreenRect r = m->ScreenRectOf();
    if (r.IsEmpty()) return false;
    x = GameAreaOffsetX() + (r.left + r.right) / 2;
    y = GameAreaOffsetY() + r.top;
    return true;
}

// How far past the game area's right or bottom edge the head lies (where the window's desk
// is), 0 when it lies on the picture or beyond another edge.
int32_t PastTheEdge(int32_t x, int32_t y, const ScreenRect& area) {
    if (x >= area.right && y >= area.top && y < area.bottom) return x - area.right + 1;
    if (y >= area.bottom && x >= area.left && x < area.right) return y - area.bottom + 1;
    return 0;
}

// The crowd's walker whose head lies farthest past the picture's right or bottom edge (at least
// far enough that a number over it would lie wholly off the picture), 0 when none does.
uint32_t WalkerBeyondThePicture() {
    constexpr int32_t kClearOfThePicture = 40;
    const ScreenRect area = GameArea();
    uint32_t best = 0;
    int32_t farthest = kClearOfThePicture - 1;
    for (CMobile* m = WorldLists::mobiles.head; m != nullptr; m = m->mobNext) {
        if (!ShardCrowd::Owns(m->serial) || m->detached) continue;
        int32_t x = 0, y = 0;
        if (!Head(m, x, y)) continue;
        if (const int32_t past = PastTheEdge(x, y, area); past > farthest) {
            farthest = past;
            best = m->serial;
        }
    }
    return best;
}

CDamageNumbersGump* NumberOver(uint32_t serial) {
    for (CDamageNumbersGump* n = FirstDamageNumber(); n != nullptr; n = n->nextNumber)
        if (n->serial == serial) return n;
    return nullptr;
}

// Whether two frames of the same size differ anywhere outside the rectangle.
bool DiffersOutside(const qxtest::PresentedFrame& a, const qxtest::PresentedFrame& b, const ScreenRect& inside,
                    std::string& where) {
    if (a.width != b.width || a.height != b.height) {
        where = "the frames' sizes differ";
        return true;
    }
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            if (x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom) continue;
            if (a.At(x, y) != b.At(x, y)) {
                where = "at " + std::to_string(x) + "," + std::to_string(y);
                return true;
            }
        }
    return false;
}

using LiveRangeEdge = qxtest::ClientOnShard;

TEST_F(LiveRangeEdge, ADamageNumberOfAWalkerBeyondThePictureStaysOnTheGameArea) {
    qxtest::DummySdlVideo video;
    testshard::ShardOptions options = TesterShard();
    // Enough walkers that some stand in range beyond the picture's edges.
    options.crowdMobiles = 200;
    options.crowdItems = 40;
    options.crowdAtEntry = true;
    StartShard(options, 90000);

    qxtest::Scenario s;
    bool timedOut = false;
    uint32_t walker = 0;
    int32_t headX = 0, headY = 0;
    qxtest::PresentedFrame before, during;
    ScreenRect area{}, number{};
    qxp::WindowSize window{};

    s.CaptureFrames();
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld("the player", [] { return CObjectManager::GetPlayer() != nullptr; }),
           [] {
               // The desk round the game area: the window is larger than the picture.
               qxp::SetClientSize(1024, 740);
           });
    s.Step("the crowd round the player",
           qxtest::Network("the crowd walking", [&] { return shard->Crowd().running && shard->Crowd().steps > 0; }),
           [] { qxtest::Say(TestShard::kHushWord); });
    s.Step("the crowd held", qxtest::Network("the shard holding its crowd", [&] { return shard->Crowd().held; }));
    s.RoundTrip();
    s.Step("a walker beyond the picture",
           qxtest::Frames(3) && qxtest::Until("a crowd walker beyond the picture's right or bottom edge",
                                              [&] { return (walker = WalkerBeyondThePicture()) != 0; }),
           [&] {
               Head(static_cast<CMobile*>(CObjectManager::FindObject(walker)), headX, headY);
               area = GameArea();
               window = qxp::ClientSize();
               before = qxtest::LastPresented();
               shard->RequestDamageNumber(walker, kDamage);
           });
    s.Step("its damage number", qxtest::Network("the number over the walker", [&] { return NumberOver(walker); }));
    s.Step("the number drawn", qxtest::Frames(2), [&] {
        const CDamageNumbersGump* n = NumberOver(walker);
        if (n == nullptr) return s.Fail("the number went before it was drawn");
        number = ScreenRect{n->x, n->y, n->x + n->width, n->y + n->height};
        during = qxtest::LastPresented();
    });
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    ASSERT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    // The case is the one at issue: a window larger than the picture, the walker's head past
    // the picture's edge, where the desk lies and a number clamped to the window would stand.
    ASSERT_GT(window.width, area.right);
    ASSERT_GT(window.height, area.bottom);
    EXPECT_GT(PastTheEdge(headX, headY, area), 0);
    EXPECT_FALSE(number.IsEmpty());
    EXPECT_GE(number.left, area.left);
    EXPECT_GE(number.top, area.top);
    EXPECT_LE(number.right, area.right) << "the number reaches past the game area's right edge";
    EXPECT_LE(number.bottom, area.bottom);
    // Outside the game area the frame stayed as it was; inside, the number is drawn.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(during.empty());
    std::string where;
    EXPECT_FALSE(DiffersOutside(before, during, area, where)) << "the frame changed outside the game area " << where;
    bool drawn = false;
    for (int32_t y = number.top; y < number.bottom && !drawn; ++y)
        for (int32_t x = number.left; x < number.right && !drawn; ++x) drawn = before.At(x, y) != during.At(x, y);
    EXPECT_TRUE(drawn) << "the number does not show in the frame";
}

}  // namespace
