// The item under the pointer in the running client: the whole program starts on a generated
// install against the loopback test shard, and the real pointer moves over the barrel the
// shard stands beside the player. While it rests there the barrel is drawn in the highlight
// hue (every changed pixel of it is a colour of that hue's ramp); moved away, the barrel is
// drawn exactly as before; pressed and dragged, the barrel is picked up, and the highlight goes
// with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graphics/graphic_tables.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "gumps/mouse_state.h"
#include "platform/events_translate.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/test_shard.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/static_draw.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);
// A movable item the shard stands beside the player, clear of the figures and their names.
constexpr uint32_t kBarrel = 0x40000104;
// The span hue index the highlight draws with (the ramp of entry 53).
constexpr int32_t kHighlightIndex = 53;
// The pointer drags this far before the barrel leaves the ground.
constexpr int32_t kDragDistance = 12;

// A presented pixel as 15-bit colour (the frame may be 565).
uint16_t As555(const qxtest::PresentedFrame& f, int32_t x, int32_t y) {
    const uint16_t p = f.At(x, y);
    return f.width > 0 && PixelFormat::Is565() ? uint16_t(((p >> 11) << 10) | (((p >> 6) & 31) << 5) | (p & 31)) : p;
}

// The part of the frame a test compares: the barrel's rectangle on screen, less the software
// cursor where the last presentation drew it.
struct Area {
    ScreenRect rect{};
    ScreenRect cursor{};
    bool Counts(int32_t x, int32_t y) const {
        return !(x >= cursor.left && x < cursor.right && y >= cursor.top && y < cursor.bottom);
    }
};

ScreenRect CursorRect() {
    const mousestate::State& m = mousestate::Get();
    if (!m.backgroundSaved) return {};
    return ScreenRect{m.savedX, m.savedY, m.savedX + m.savedW, m.savedY + m.savedH};
}

std::vector<uint16_t> Pixels(const qxtest::PresentedFrame& f, const ScreenRect& r) {
    std::vector<uint16_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) out.push_back(As555(f, x, y));
    return out;
}

struct Seen {
    bool timedOut = false;
    bool pointFound = false;
    uint32_t highlightBefore = 1;
    ScreenRect barrel{};
    std::set<uint16_t> ramp;  // the highlight's colours, as the running program's hue table has them
    std::vector<uint16_t> plain, hovered, away;
    ScreenRect cursorHovered{}, cursorAway{};
    uint32_t highlightWhileOver = 0;
    uint32_t highlightAway = 1;
    bool pickedUp = false;
    uint32_t highlightAfterPickUp = 1;
};

class LiveHover : public qxtest::ClientOnShard {
protected:
    void SetUp() override {
        ClientOnShard::SetUp();
        if (HasFatalFailure()) return;
        testshard::ShardOptions options = TesterShard();
        options.stillTown = true;
        StartShard(options, 90000);
    }
};

TEST_F(LiveHover, TheItemUnderThePointerIsDrawnInTheHighlightHue) {
    qxtest::DummySdlVideo video;
    Seen seen;
    qxtest::Scenario s;
    qxtest::Point over, away, dragTo;
    // The pointer parks in the game area's top-left corner, on the town's ground.
    const qxtest::Point park{40, 40};

    s.CaptureFrames();
    s.LogIn(park);
    s.Step("enter the world",
           qxtest::EnterWorld("the barrel", [] { return CObjectManager::FindObject(kBarrel) != nullptr; }) &&
               qxtest::Passes(10),
           [&] {
               const CObj* barrel = CObjectManager::FindObject(kBarrel);
               over = qxtest::ScreenPointOfObject(barrel);
               seen.pointFound = over.found();
               if (!seen.pointFound) return s.Fail("the barrel are not where the picking looks", 2);
               const qxtest::Point origin = qxtest::GameAreaOrigin();
               away = {origin.x + park.x, origin.y + park.y};
               dragTo = {over.x + kDragDistance, over.y};
               const ScreenRect r = barrel->ScreenRectOf();
               seen.barrel = ScreenRect{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
               qxp::TranslateMouseMove(away.x, away.y);
           });
    s.Step("the barrel drawn plain", qxtest::Frames(3), [&] {
        seen.highlightBefore = GameAreaHighlightSerial();
        seen.plain = Pixels(qxtest::LastPresented(), seen.barrel);
        qxp::TranslateMouseMove(over.x, over.y);
    });
    s.Step("the pointer over the barrel", qxtest::Frames(3), [&] {
        seen.highlightWhileOver = GameAreaHighlightSerial();
        seen.hovered = Pixels(qxtest::LastPresented(), seen.barrel);
        for (uint16_t c : HueManager::GetEntry(kHighlightIndex).colors) seen.ramp.insert(c);
        seen.cursorHovered = CursorRect();
        qxp::TranslateMouseMove(away.x, away.y);
    });
    s.Step("the pointer away again", qxtest::Frames(3), [&] {
        seen.highlightAway = GameAreaHighlightSerial();
        seen.away = Pixels(qxtest::LastPresented(), seen.barrel);
        seen.cursorAway = CursorRect();
        qxp::TranslateMouseMove(over.x, over.y);
    });
    s.Step("press on the barrel", qxtest::Frames(2), [&] { qxtest::Press(over); });
    s.Step("drag it", qxtest::Passes(2), [&] { qxp::TranslateMouseMove(dragTo.x, dragTo.y); });
    s.Step("the barrel picked up", qxtest::ShardNoted(*shard, "pick up 40000104"), [&] {
        seen.pickedUp = CObjectManager::FindObject(kBarrel) == nullptr;
        seen.highlightAfterPickUp = GameAreaHighlightSerial();
    });
    const int exitCode = RunProgram(kLimit, seen.timedOut, s.Runner());

    EXPECT_FALSE(seen.timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    ASSERT_TRUE(seen.pointFound);
    EXPECT_EQ(seen.highlightBefore, 0u);
    EXPECT_EQ(seen.highlightWhileOver, kBarrel);
    EXPECT_EQ(seen.highlightAway, 0u);
    ASSERT_FALSE(seen.plain.empty());
    ASSERT_EQ(seen.hovered.size(), seen.plain.size());
    ASSERT_EQ(seen.away.size(), seen.plain.size());

    // Over the barrel: its pixels take the highlight ramp's colours.
    ASSERT_GT(seen.ramp.size(), 1u) << "the hue table was read";
    const Area hoveredArea{seen.barrel, seen.cursorHovered};
    int32_t changed = 0, offRamp = 0;
    size_t i = 0;
    for (int32_t y = seen.barrel.top; y < seen.barrel.bottom; ++y)
        for (int32_t x = seen.barrel.left; x < seen.barrel.right; ++x, ++i) {
            if (!hoveredArea.Counts(x, y) || seen.hovered[i] == seen.plain[i]) continue;
            ++changed;
            if (!seen.ramp.contains(seen.hovered[i])) ++offRamp;
        }
    EXPECT_GE(changed, 10) << "the barrel under the pointer is drawn in another hue";
    EXPECT_EQ(offRamp, 0) << "every changed pixel is a colour of the highlight's ramp";

    // Away again: the barrel is drawn exactly as before.
    const Area awayArea{seen.barrel, seen.cursorAway};
    int32_t differing = 0;
    i = 0;
    for (int32_t y = seen.barrel.top; y < seen.barrel.bottom; ++y)
        for (int32_t x = seen.barrel.left; x < seen.barrel.right; ++x, ++i)
            if (awayArea.Counts(x, y) && seen.away[i] != seen.plain[i]) ++differing;
    EXPECT_EQ(differing, 0) << "the barrel's own colours come back";

    // The pick-up took the barrel out of the world and its highlight with it.
    EXPECT_TRUE(seen.pickedUp);
    EXPECT_EQ(seen.highlightAfterPickUp, 0u);
}

}  // namespace
