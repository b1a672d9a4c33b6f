// House design as a user meets it on the screen: the whole program on a generated install (SDL's
// dummy video driver) against the loopback test shard, input through the window procedure at the
// places things are drawn. Saying "design" opens the tool bar inside the game area with its
// counters on the bar; the floors page is full; a press on the ground inside the foundation
// places the chosen floor at once, and dragging the held button over two more tiles paints them
// too: the shard receives one place command per tile and its answer keeps the pieces.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/mouse_manager.h"
#include "mkdata/house_design_data.h"
#include "platform/events.h"
#include "platform/events_translate.h"
#include "platform/keys.h"
#include "support/live_input.h"
#include "support/running_client.h"
#include "support/scenario.h"
#include "testshard/shard_house_design.h"
#include "windows/house_components_gump.h"
#include "world/house_design.h"
#include "world/multis.h"
#include "world/object_manager.h"
#include "world/objects.h"
#include "world/targeting.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(90);

CDynamicObj* DesignHouse() { return CObjectManager::FindObject(testshard::kDesignHouseSerial); }

// For each tile (dx, dy) from the house's point, dx from `firstDx` to `lastDx`, a window point
// over the game area (clear of the bar) whose tile, found as the design finds it (with the
// floor's pixel offset), is that tile; {} where none is. One scan serves them all: a scan of
// the whole game area takes a loaded machine tens of seconds.
std::vector<qxtest::Point> TilePoints(int32_t firstDx, int32_t lastDx, int32_t dy) {
    const CDynamicObj* house = DesignHouse();
    const size_t count = static_cast<size_t>(lastDx - firstDx + 1);
    std::vector<qxtest::Point> out(count);
    if (!house) return out;
    const qxtest::Point origin = qxtest::GameAreaOrigin();
    std::vector<int64_t> sumX(count), sumY(count), n(count);
    for (int32_t gy = 0; gy < 480; gy += 2)
        for (int32_t gx = 0; gx < 640; gx += 2) {
            if (!qxtest::OverGameArea(gx, gy)) continue;
            int32_t tx = -1, ty = -1;
            MouseManager::GetWorldPositionAt(gx, gy + HouseDesign::GetFloorPixelOffset(), tx, ty);
            const int32_t dx = tx - house->x;
            if (ty != house->y + dy || dx < firstDx || dx > lastDx) continue;
            const size_t i = static_cast<size_t>(dx - firstDx);
            sumX[i] += gx;
            sumY[i] += gy;
            ++n[i];
        }
    for (size_t i = 0; i < count; ++i)
        if (n[i] != 0)
            out[i] = {origin.x + static_cast<int32_t>(sumX[i] / n[i]), origin.y + static_cast<int32_t>(sumY[i] / n[i])};
    return out;
}

// The place commands the shard logged, each {graphic, x, y}.
std::vector<std::vector<int32_t>> PlaceCommands(const testshard::TestShard& shard) {
    std::vector<std::vector<int32_t>> out;
    const std::string prefix = "house command " + std::to_string(HouseCommand::kPlace) + " ";
    for (const auto& m : shard.Log()) {
        if (m.id != 0xD7 || m.note.rfind(prefix, 0) != 0) continue;
        std::vector<int32_t> values;
        size_t at = prefix.size();
        while (at < m.note.size()) {
            size_t end = m.note.find(' ', at);
            if (end == std::string::npos) end = m.note.size();
            values.push_back(std::stoi(m.note.substr(at, end - at)));
            at = end + 1;
        }
        out.push_back(values);
    }
    return out;
}

using LiveHousePaint = qxtest::ClientOnShard;

TEST_F(LiveHousePaint, TheBarFitsAndAPressAndADragPaintTheFloor) {
    qxtest::DummySdlVideo sdl;
    testshard::ShardOptions options = TesterShard();
    options.stillTown = true;
    StartShard(options, 120000);
    qxtest::Scenario s;
    bool timedOut = false;
    ScreenRect barRect{}, gameArea{};
    int32_t windowHeight = 0;
    int32_t counterBottom = -1;
    int32_t filledSlots = -1;
    size_t placedAtPress = 0, placedWhileHeld = 0;
    std::vector<bool> kept;
    // A row the bar leaves uncovered in a window of the game area's size.
    constexpr int32_t kRowY = 3, kFirstX = 1, kLastX = 3;
    qxtest::Point at;
    std::vector<qxtest::Point> tiles;
    auto bar = [] { return CHouseComponentsGump::Instance(); };
    auto barPoint = [=](int32_t x, int32_t y) { return qxtest::ScreenPointOfGump(bar(), x, y); };
    // A mouse tick, on each pass while the button is held.
    auto rest = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return true;
    };

    s.EachPass([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });  // a network wait
    s.LogIn();
    s.Step("enter the world", qxtest::EnterWorld());
    s.Step("say the design word", qxtest::Now(), [] {
        qxtest::Type(testshard::kDesignWord);
        qxtest::PostKey(qxp::VK_RETURN, u'\r');
    });
    s.Step("the bar",
           qxtest::Until("the bar and the house", [=] { return bar() && DesignHouse(); }) && qxtest::Passes(6), [&] {
               barRect = ScreenRect{bar()->x, bar()->y, bar()->x + bar()->width, bar()->y + bar()->height};
               windowHeight = TheBackBuffer().Height();
               gameArea = ScreenRect{GameAreaOffsetX(), GameAreaOffsetY(),
                                     GameAreaOffsetX() + GraphicManager::GetScreenWidth(),
                                     GameAreaOffsetY() + GraphicManager::GetScreenHeight()};
               // The lowest row the counters' digits reach, in the bar's coordinates.
               int32_t w = 0, h = 0, top = 0;
               FontManager::GetStringExtent(9, "0123456789:", &w, &h, &top);
               counterBottom = CHouseComponentsGump::CounterY() + (h - top - 1);
               qxtest::Click(barPoint(70 + 8, 40 + 8));  // floors
           });
    s.Step("the floors", qxtest::Until("the floors", [=] { return bar()->mode == CHouseComponentsGump::kFloors; }),
           [&] {
               filledSlots = 0;
               for (int32_t slot : bar()->slots) filledSlots += slot != 0;
               qxtest::Click(barPoint(132 + 20, 36 + 25));  // the first floor piece
           })
        .Within(40);
    s.Step("press on the first tile",
           qxtest::Until("the placing tool's target",
                         [] { return HouseDesign::GetTool() == kHouseToolPlace && Targeting::Active(); }),
           [&] {
               // The player stands still: the tiles stay where they are drawn now.
               tiles = TilePoints(kFirstX, kLastX, kRowY);
               at = tiles[0];
               qxtest::Press(at);
           });
    // The button is still down and the pointer on the pressed tile: only the press can have
    // acted. The placing goes out on a tick of the mouse timer's thread and comes through the
    // shard's thread, either of which a loaded machine may hold back for any number of passes,
    // so each tile's command is awaited (with a rest for the timer on every pass), not counted
    // in passes.
    auto placedAtLeast = [&](const char* what, size_t count) {
        return qxtest::Network(what, [&, count] {
            rest();
            return PlaceCommands(*shard).size() >= count;
        });
    };
    s.Step("the press placed", placedAtLeast("the press's placing command", 1), [&] {
        placedAtPress = PlaceCommands(*shard).size();
        at = tiles[1];
        qxp::TranslateMouseMove(at.x, at.y);
    });
    s.Step("drag on", placedAtLeast("the second tile's placing command", 2) && qxtest::Passes(5), [&] {
        at = tiles[size_t(kLastX - kFirstX)];
        qxp::TranslateMouseMove(at.x, at.y);
    });
    s.Step("release", placedAtLeast("the third tile's placing command", 3) && qxtest::Passes(5), [&] {
        placedWhileHeld = PlaceCommands(*shard).size();
        qxtest::Release(at);
    });
    // Whatever the release sent, and the shard's designs in answer to every command, have come
    // once the keep-alive sent after them is back; a few passes apply the last design.
    s.RoundTrip();
    s.Step("the shard's design", qxtest::Passes(20), [&] {
        CDynamicObj* house = DesignHouse();
        for (int32_t x = kFirstX; x <= kLastX; ++x)
            kept.push_back(house->multiData &&
                           house->multiData->Find(static_cast<int16_t>(x), kRowY, 27, mkdata::house::kItemFloorPlank));
    });
    s.Step("quit", qxtest::Now());
    const int exitCode = RunProgram(kLimit, timedOut, s.Runner());

    EXPECT_FALSE(timedOut) << s.Where();
    EXPECT_EQ(exitCode, 0) << s.Where();
    // The bar lies within the game area's columns, below the game area where the window has
    // room (so it covers none of the house), its counters on it.
    EXPECT_EQ(barRect.left, gameArea.left);
    EXPECT_LE(barRect.right, gameArea.right) << "the bar reaches past the game area";
    if (windowHeight >= gameArea.bottom + CHouseComponentsGump::kHeight)
        EXPECT_EQ(barRect.top, gameArea.bottom);
    else
        EXPECT_LE(barRect.bottom, gameArea.bottom);
    EXPECT_GE(counterBottom, 0);
    EXPECT_LT(counterBottom, CHouseComponentsGump::kHeight) << "the counters are cut at the bar's bottom";
    EXPECT_EQ(filledSlots, 16) << "the install's floors fill the page";
    EXPECT_EQ(placedAtPress, 1u) << "the press places the piece";
    EXPECT_EQ(placedWhileHeld, 3u) << "the drag paints the tiles it crosses";
    const std::vector<std::vector<int32_t>> placed = PlaceCommands(*shard);
    ASSERT_EQ(placed.size(), 3u) << "the release adds nothing";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(placed[size_t(i)], (std::vector<int32_t>{mkdata::house::kItemFloorPlank, kFirstX + i, kRowY}));
    ASSERT_EQ(kept.size(), 3u);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(kept[i]) << "the shard's design keeps tile " << i;
}

}  // namespace
