// The course map: the overview density map, pins and lines, server-granted editing, adding a pin
// on the nearest line, dragging pins in and out of the map, and closing while editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "support/control_fixture.h"
#include "graphics/hue_manager.h"
#include "gumps/course_gump.h"
#include "gumps/gump_buttons.h"
#include "gumps/window_handles.h"
#include "mkdata/window_art.h"
#include "app/handlers/map_tips_handlers.h"
#include "net/packet_buffer.h"
#include "core/file_manager.h"
#include "support/fake_clock.h"
#include "support/temp_install.h"
#include "world/object_manager.h"
#include "world/objects.h"

using gumptest::ControlLayer;

namespace {

constexpr uint32_t kMapSerial = 0x40000900;

struct CourseLayer {
    qxtest::TempInstall install;
    ControlLayer controls;
    gumptest::ScopedPlayer player;
    gumptest::SentMessages sent;
    CMapObj* map = nullptr;
    CourseLayer() {
        const std::vector<uint8_t> land(512 * 256, 1);
        install.write("mzorovap.rle", mkdata::MakeOverviewRuns(512, 256, land));
        FileManager::startup();
        gumptest::MakeBackBuffer(800, 600, 0);
        map = new CMapObj(kMapSerial, 0x60, 0, 1);
    }
    ~CourseLayer() {
        CGumpManager::shutdown();
        CGumpManager::startup();
        map->Unlink();
        delete map;
        FileManager::shutdown();
    }
    // A fixed-picture map (art 5022 stands for any picture; absent art gives a 1 x 1 window, so
    // the overview form is used where the map area matters).
    CCourseGump* Open(int32_t w = 200, int32_t h = 150) {
        auto* g = new CCourseGump(0, 0, CCourseGump::kOverviewArt, map, 0, 0, 5120, 4096, w, h);
        CGumpManager::AddGump(g, nullptr, 1);
        return g;
    }
    // The map-plot messages sent: {action, pin, x, y} as on the wire.
    struct Plot {
        int action, pin, x, y;
        bool operator==(const Plot&) const = default;
    };
    std::vector<Plot> Plots() const {
        std::vector<Plot> out;
        for (const auto& m : sent.All())
            if (m.size() == 11 && m[0] == 0x56)
                out.push_back({m[5], m[6], int(uint16_t(m[7] << 8 | m[8])), int(uint16_t(m[9] << 8 | m[10]))});
        return out;
    }
};

std::vector<uint8_t> MapPins(uint32_t serial, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
    return {0x56,
            uint8_t(serial >> 24),
            uint8_t(serial >> 16),
            uint8_t(serial >> 8),
            uint8_t(serial),
            action,
            pin,
            uint8_t(x >> 8),
            uint8_t(x),
            uint8_t(y >> 8),
            uint8_t(y)};
}

using Pins = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace

TEST(CourseOverview, DensityCountsLandPerCellAndIsBounded) {
    // A 4 x 2 file: row 0 all land, row 1 one land pixel then sea.
    const std::vector<uint8_t> file = {4, 0, 0, 0, 2, 0, 0, 0, 0x84, 0x81, 0x03};
    std::vector<uint8_t> levels;
    // The whole world into 2 x 2 cells: each cell takes a 2 x 1 block of file pixels.
    int32_t highest = DecodeOverviewDensity(file.data(), file.size(), 0, 0, 5120, 4096, 2, 2, levels);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(levels, (std::vector<uint8_t>{2, 2, 1, 0}));
    // A rectangle of no width counts as one file pixel.
    highest = DecodeOverviewDensity(file.data(), file.size(), 0, 0, 0, 4096, 4, 2, levels);
    EXPECT_EQ(highest, 1);
    // Short, empty and lying files give an empty map, never a read past the data.
    struct Case {
        std::vector<uint8_t> bytes;
    };
    const Case bad[] = {{{}},
                        {{1, 0, 0}},
                        {{0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0xff}},
                        {{4, 0, 0, 0, 2, 0, 0, 0}},
                        {{4, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff}}};
    for (const Case& c : bad) {
        const int32_t h = DecodeOverviewDensity(c.bytes.data(), c.bytes.size(), 0, 0, 5120, 4096, 3, 3, levels);
        EXPECT_GE(h, 1);
        EXPECT_EQ(levels.size(), 9u);
    }
    // The generated overview shows its land somewhere.
    const std::vector<uint8_t> mask(512 * 256, 1);
    const std::vector<uint8_t> runs = mkdata::MakeOverviewRuns(512, 256, mask);
    highest = DecodeOverviewDensity(runs.data(), runs.size(), 0, 0, 5120, 4096, 64, 32, levels);
    EXPECT_EQ(highest, 64);  // 8 x 8 file pixels per cell
}

TEST(CourseGump, SizeButtonsAndTheServersEditAnswer) {
    CourseLayer layer;
    CCourseGump* g = layer.Open(200, 150);
    EXPECT_EQ(g->width, 244);
    EXPECT_EQ(g->height, 211);
    EXPECT_EQ(WindowHandles::Find(layer.map->mapGump), g);
    // The overview (all land here) fills the map area with colours of the hue's ramp.
    const uint16_t* px = PixelBlockPixels(g->frames[0]);
    const HueEntry& ramp = HueManager::GetEntry(348);
    for (int32_t at : {0, 10, 77, 149}) {
        const uint16_t p = px[size_t(31 + at) * size_t(g->width) + size_t(24 + at)];
        EXPECT_NE(std::find(std::begin(ramp.colors), std::end(ramp.colors), p), std::end(ramp.colors)) << at;
    }
    ASSERT_NE(g->ClearButton(), nullptr);
    EXPECT_FALSE(g->ClearButton()->visible);
    // The edit button asks; the toggle keeps showing the server's state until it answers.
    g->EditButton()->OnLButtonDown(1, 1);
    g->EditButton()->OnLButtonUp(1, 1);
    EXPECT_EQ(g->EditButton()->currentFrame, 0);
    EXPECT_EQ(layer.Plots(), (std::vector<CourseLayer::Plot>{{6, 0, 0xFFE8, 0xFFE1}}));
    HandleMapPins(MapPins(kMapSerial, 7, 1, 0, 0).data());
    EXPECT_TRUE(g->EditMode());
    EXPECT_EQ(g->EditButton()->currentFrame, 1);
    EXPECT_TRUE(g->ClearButton()->visible);
    HandleMapPins(MapPins(kMapSerial, 7, 0, 0, 0).data());
    EXPECT_FALSE(g->EditMode());
    EXPECT_FALSE(g->ClearButton()->visible);
}

TEST(CourseGump, ServerEditsAreCheckedAndApplied) {
    CourseLayer layer;
    CCourseGump* g = layer.Open();
    HandleMapPins(MapPins(kMapSerial, 1, 0, 10, 20).data());
    HandleMapPins(MapPins(kMapSerial, 1, 0, 50, 60).data());
    HandleMapPins(MapPins(kMapSerial, 2, 1, 30, 40).data());
    EXPECT_EQ(g->Pins(), (Pins{{34, 51}, {54, 71}, {74, 91}}));
    HandleMapPins(MapPins(kMapSerial, 3, 0, 0, 0).data());
    HandleMapPins(MapPins(kMapSerial, 4, 2, 0, 0).data());
    EXPECT_EQ(g->Pins(), (Pins{{24, 31}, {54, 71}}));
    // Pin numbers past the list change nothing.
    HandleMapPins(MapPins(kMapSerial, 3, 9, 1, 1).data());
    HandleMapPins(MapPins(kMapSerial, 4, 200, 0, 0).data());
    HandleMapPins(MapPins(kMapSerial, 2, 7, 1, 1).data());
    EXPECT_EQ(g->Pins().size(), 2u);
    // The item holds at most 50 pins.
    for (int i = 0; i < 60; ++i) HandleMapPins(MapPins(kMapSerial, 1, 0, 5, 5).data());
    EXPECT_EQ(layer.map->pinCount, CCourseGump::kMaxPins);
    HandleMapPins(MapPins(kMapSerial, 5, 0, 0, 0).data());
    EXPECT_TRUE(g->Pins().empty());
    // Unknown serials and other actions do nothing; 6 is the client's own.
    HandleMapPins(MapPins(0x12345678, 1, 0, 5, 5).data());
    HandleMapPins(MapPins(kMapSerial, 6, 0, 5, 5).data());
    EXPECT_TRUE(g->Pins().empty());
}

TEST(CourseGump, AddPinGoesToTheNearestMidpointOrTheEnd) {
    CourseLayer layer;
    CCourseGump* g = layer.Open();
    HandleMapPins(MapPins(kMapSerial, 7, 1, 0, 0).data());
    HandleMapPins(MapPins(kMapSerial, 1, 0, 16, 9).data());     // (40, 40)
    HandleMapPins(MapPins(kMapSerial, 1, 0, 116, 9).data());    // (140, 40)
    HandleMapPins(MapPins(kMapSerial, 1, 0, 116, 109).data());  // (140, 140)
    // Near the first line: a pin at its exact middle, numbered between its ends.
    g->AddPin(95, 44);
    EXPECT_EQ(g->Pins(), (Pins{{40, 40}, {90, 40}, {140, 40}, {140, 140}}));
    // Far from every line: appended where clicked.
    g->AddPin(60, 120);
    EXPECT_EQ(g->Pins().back(), std::make_pair(60, 120));
    EXPECT_EQ(layer.Plots(), (std::vector<CourseLayer::Plot>{{2, 1, 66, 9}, {1, 0, 36, 89}}));
    // Outside the map area, or outside edit mode, nothing.
    g->AddPin(5, 5);
    HandleMapPins(MapPins(kMapSerial, 7, 0, 0, 0).data());
    g->AddPin(100, 100);
    EXPECT_EQ(g->Pins().size(), 5u);
}

TEST(CourseGump, FiftyPinsTakeNoMoreAndShowNoMarker) {
    CourseLayer layer;
    CCourseGump* g = layer.Open();
    HandleMapPins(MapPins(kMapSerial, 7, 1, 0, 0).data());
    HandleMapPins(MapPins(kMapSerial, 1, 0, 16, 9).data());
    HandleMapPins(MapPins(kMapSerial, 1, 0, 116, 9).data());
    g->HandleMouseMove(90, 44);
    EXPECT_TRUE(g->InsertMarkerShown());
    EXPECT_EQ(g->MarkerX(), 90);
    EXPECT_EQ(g->MarkerY(), 40);
    for (int i = 0; i < 48; ++i) HandleMapPins(MapPins(kMapSerial, 1, 0, 100, 100).data());
    g->AddPin(60, 120);
    EXPECT_EQ(layer.map->pinCount, 50);
    g->HandleMouseMove(90, 44);
    EXPECT_EQ(layer.map->pinCount, 50);
}

TEST(CourseGump, DraggingAPinMovesItInsideAndRemovesItOutside) {
    CourseLayer layer;
    qxtest::FakeClock clock(1000);
    CCourseGump* g = layer.Open();
    HandleMapPins(MapPins(kMapSerial, 7, 1, 0, 0).data());
    HandleMapPins(MapPins(kMapSerial, 1, 0, 16, 9).data());   // (40, 40)
    HandleMapPins(MapPins(kMapSerial, 1, 0, 116, 9).data());  // (140, 40)
    HandleMapPins(MapPins(kMapSerial, 1, 0, 116, 109).data());
    // Press on the middle pin, drag more than 4 pixels, release inside the map.
    g->OnLButtonDown(140, 40);
    g->HandleMouseDrag(150, 60);
    EXPECT_EQ(g->Pins().size(), 2u);  // picked up
    g->HandleMouseDrag(160, 80);
    g->OnLButtonUp(160, 80);
    EXPECT_EQ(g->Pins(), (Pins{{40, 40}, {160, 80}, {140, 140}}));
    // The same pin dragged out of the map area goes.
    clock.advance(2000);
    g->HandleMouseIdle();
    g->OnLButtonDown(160, 80);
    g->HandleMouseDrag(170, 90);
    g->HandleMouseDrag(2, 2);
    g->OnLButtonUp(2, 2);
    EXPECT_EQ(g->Pins(), (Pins{{40, 40}, {140, 140}}));
    EXPECT_EQ(layer.Plots(), (std::vector<CourseLayer::Plot>{{3, 1, 136, 49}, {4, 1, 0xFFE8, 0xFFE1}}));
    // A press held past the double-click time on a pin picks it up too.
    clock.advance(2000);
    g->HandleMouseIdle();
    g->OnLButtonDown(40, 40);
    clock.advance(2000);
    g->HandleMouseIdle();
    EXPECT_EQ(g->Pins().size(), 1u);
    g->OnLButtonUp(50, 50);
    EXPECT_EQ(g->Pins().size(), 2u);
}

TEST(CourseGump, ClosingWhileEditingEndsEditingAndClearSendsFive) {
    CourseLayer layer;
    CCourseGump* g = layer.Open();
    HandleMapPins(MapPins(kMapSerial, 7, 1, 0, 0).data());
    HandleMapPins(MapPins(kMapSerial, 1, 0, 16, 9).data());
    g->OnClearButton();
    EXPECT_TRUE(g->Pins().empty());
    g->OnRButtonUp(0, 0);
    EXPECT_EQ(layer.map->mapGump, nullptr);
    EXPECT_EQ(layer.Plots(), (std::vector<CourseLayer::Plot>{{5, 0, 0xFFE8, 0xFFE1}, {6, 0, 0xFFE8, 0xFFE1}}));
    // Without editing, closing says nothing.
    CCourseGump* quiet = layer.Open();
    const size_t before = layer.Plots().size();
    delete quiet;
    EXPECT_EQ(layer.Plots().size(), before);
}

TEST(CourseGump, TheMapItemGoingTakesItsWindowAndADoubleClickRaisesIt) {
    CourseLayer layer;
    CCourseGump* g = layer.Open();
    auto* other = new gumptest::TestGump(10, 10, 20, 20);
    CGumpManager::AddGump(other, nullptr, 1);
    EXPECT_NE(CGumpManager::GetFrontGump(), g);
    CObjectManager::DoubleClick(layer.map);
    EXPECT_EQ(CGumpManager::GetFrontGump(), g);
    EXPECT_TRUE(layer.sent.All().empty()) << "an open map is raised, not used";
    auto* second = new CMapObj(kMapSerial + 1, 0x60, 0, 1);
    auto* g2 = new CCourseGump(0, 0, CCourseGump::kOverviewArt, second, 0, 0, 100, 100, 50, 50);
    CGumpManager::AddGump(g2, nullptr, 1);
    second->Unlink();
    delete second;  // its window goes with it
    for (CGump* w = CGumpManager::GetFrontGump(); w != nullptr; w = w->nextSibling) EXPECT_NE(w, g2);
}

TEST(CourseMapMessage, OpensOnlyForAMapItemAndCapsTheSize) {
    CourseLayer layer;
    struct Case {
        uint32_t serial;
        uint16_t art, w, h;
        bool opens;
        int32_t width, height;
    };
    const Case cases[] = {
        {kMapSerial, 5021, 200, 150, true, 244, 211},
        {kMapSerial, 5020, 200, 150, false, 0, 0},
        {0x12345678, 5021, 200, 150, false, 0, 0},
        {kMapSerial, 5021, 60000, 60000, true, CCourseGump::kLargestMap + 44, CCourseGump::kLargestMap + 61},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> m = {0x90,
                                  uint8_t(c.serial >> 24),
                                  uint8_t(c.serial >> 16),
                                  uint8_t(c.serial >> 8),
                                  uint8_t(c.serial),
                                  uint8_t(c.art >> 8),
                                  uint8_t(c.art)};
        for (uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(5120), uint16_t(4096), c.w, c.h}) {
            m.push_back(uint8_t(v >> 8));
            m.push_back(uint8_t(v));
        }
        HandleCourseMap(m.data());
        CGump* g = WindowHandles::Find(layer.map->mapGump);
        if (!c.opens) {
            EXPECT_EQ(g, nullptr) << c.art;
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->width, c.width);
        EXPECT_EQ(g->height, c.height);
        delete g;
    }
}

// Inputs that once broke a reader (the fuzz harness's form: a picker byte, then for the overview
// 12 bytes of rectangle and size, then the file) are replayed.
TEST(CourseOverview, MalformedInputsReplay) {
    const std::filesystem::path dir = std::filesystem::path(QX_TEST_DATA_DIR) / "malformed" / "radar_map";
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 13 || bytes[0] % 5 != 4) continue;
        const uint8_t* d = bytes.data() + 1;
        auto word = [&](size_t at) { return int32_t(d[at] | (d[at + 1] << 8)); };
        std::vector<uint8_t> levels;
        EXPECT_GE(DecodeOverviewDensity(d + 12, bytes.size() - 13, word(0), word(2), word(4), word(6), word(8) % 257,
                                        word(10) % 257, levels),
                  1)
            << entry.path();
        ++replayed;
    }
    EXPECT_GE(replayed, 1u);
}
