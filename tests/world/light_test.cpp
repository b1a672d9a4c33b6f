// The light map: shapes checked at load, the ambient level of both passes, lights brightening
// their shape's area (also across block borders), worn lights following their wearer, walls
// keeping a light in, the coloured kinds, and the 565 write-out.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/option_tables.h"
#include "graphics/back_buffer.h"
#include "graphics/dirty_rects.h"
#include "graphics/graphic_tables.h"
#include "world/light.h"
#include "graphics/light_scale_table.h"
#include "graphics/pixel_format.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "support/objmgr_fixture.h"
#include "support/report_capture.h"
#include "world/mobile_motion.h"
#include "world/obj_pools.h"

namespace {

using namespace objmgrtest;

struct LightFiles {
    std::vector<uint8_t> index, data;
};

// Shapes 0..count-1 as the install writer makes them.
LightFiles WrittenShapes(int count) {
    mkdata::IdxMulWriter w;
    for (int i = 0; i < count; ++i) {
        const int radius = 24 + 8 * i, side = 2 * radius;
        w.set(static_cast<uint32_t>(i), mkdata::MakeLightShape(radius), side | (side << 16));
    }
    return {w.indexBytes(), w.data()};
}

void PutRecord(std::vector<uint8_t>& index, uint32_t offset, uint32_t length, uint16_t w, uint16_t h) {
    mkdata::PutU32(index, offset);
    mkdata::PutU32(index, length);
    mkdata::PutU16(index, w);
    mkdata::PutU16(index, h);
}

class LightTest : public ObjMgrTest {
protected:
    void SetUp() override {
        ObjMgrTest::SetUp();
        LightFiles files = WrittenShapes(mkdata::kLightShapeCount);
        ASSERT_EQ(thelightthingie::LoadFromBytes(files.index, files.data), mkdata::kLightShapeCount);
        LightMap::ClearInputs();
        Options().darkNights = 0;
    }
    void TearDown() override {
        thelightthingie::LoadFromBytes({}, {});
        LightMap::ClearInputs();
        ResetOptionValues();
        PixelFormat::Set565(false);
        ObjMgrTest::TearDown();
    }
    static void Fill(uint16_t value) {
        BackBuffer& bb = TheBackBuffer();
        std::fill(bb.Pixels(), bb.Pixels() + bb.PixelCount(), value);
    }
    static uint16_t At(int32_t x, int32_t y) { return *TheBackBuffer().PixelAt(x, y); }
    static uint16_t Dark(uint16_t p, int32_t level) {
        const auto& t = GetLightScaleTable();
        return static_cast<uint16_t>(t.scale[level][(p >> 10) & 31] << 10 | t.scale[level][(p >> 5) & 31] << 5 |
                                     t.scale[level][p & 31]);
    }
    // A static light source at (x, y, z) with light index `index`.
    CObj* Lamp(int16_t x, int16_t y, int16_t z, uint16_t graphic = kTorch, uint8_t index = 0) {
        CObj* lamp = NewStaticObj(graphic);
        lamp->lightId = index;
        lamp->PlaceInWorld(x, y, z);
        return lamp;
    }
    // The centre pixel of a static's light shape on screen.
    static void ShapeCentre(const CObj* s, int32_t* x, int32_t* y) {
        *x = s->columnKey * 22 - GraphicManager::GetViewScrollX();
        *y = s->rowKey * 22 - s->z * 4 - GraphicManager::GetViewScrollY() + 43 - 22;
    }
    // Fills the screen with mixed colours (top bit included), turns the picture's ring, runs
    // the monochrome pass over `part` at the ambient `level` and counts the pixels that differ
    // from the table pass's: the ambient lowered by each lamp's shape over the pixel, and
    // pixels outside `part` unchanged. The lamps must light some of the part.
    template <size_t N>
    int32_t PassMismatches(CObj* const (&lamps)[N], const ScreenRect& part, int32_t level, bool to565) {
        BackBuffer& bb = TheBackBuffer();
        PixelFormat::Set565(to565);
        LightMap::SetOverallLevel(level);
        bb.SetRingOffset(to565 ? 12345 : 0);
        std::vector<uint16_t> before(size_t(screen.Width()) * screen.Height());
        for (int32_t y = 0; y < screen.bottom; ++y)
            for (int32_t x = 0; x < screen.right; ++x)
                *bb.PixelAt(x, y) = before[size_t(y) * screen.Width() + x] =
                    uint16_t((x * 2654435761u) ^ (y * 40503u) ^ uint32_t(level));
        MonochromeLightPass(part);
        std::vector<int32_t> levels(before.size(), level);
        for (const CObj* lamp : lamps) {
            int32_t cx, cy;
            ShapeCentre(lamp, &cx, &cy);
            const thelightthingie::LightShape* s = thelightthingie::GetShape(lamp->lightId);
            if (!s) {
                ADD_FAILURE() << "no shape " << int(lamp->lightId);
                return -1;
            }
            const int32_t left = cx - s->width / 2, top = cy - s->height / 2;
            for (int32_t y = std::max(top, 0); y < std::min(top + s->height, screen.bottom); ++y)
                for (int32_t x = std::max(left, 0); x < std::min(left + s->width, screen.right); ++x) {
                    int32_t& l = levels[size_t(y) * screen.Width() + x];
                    l = std::max(l - s->strengths[(y - top) * s->width + (x - left)], 0);
                }
        }
        int32_t mismatches = 0, lit = 0;
        for (int32_t y = 0; y < screen.bottom; ++y)
            for (int32_t x = 0; x < screen.right; ++x) {
                const size_t i = size_t(y) * screen.Width() + x;
                const uint16_t dark = Dark(before[i], levels[i]);
                const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
                const uint16_t want = !inside ? before[i]
                                      : to565 ? static_cast<uint16_t>((dark & 0x7fe0) << 1 | (dark & 0x1f))
                                              : dark;
                mismatches += At(x, y) != want;
                lit += inside && levels[i] < level;
            }
        if (level > 0) {
            EXPECT_GT(lit, 2000) << "the lights must reach the part";
        }
        return mismatches;
    }
    const ScreenRect screen{0, 0, 640, 480};
};

TEST_F(LightTest, ShapesAreCheckedWhenLoaded) {
    qxtest::ReportCapture reports;
    // No files: no shapes.
    EXPECT_EQ(thelightthingie::LoadFromBytes({}, {}), 0);
    EXPECT_EQ(thelightthingie::GetShape(0), nullptr);

    std::vector<uint8_t> data = {0, 5, 31, 40, 0xfb, 7};  // 40 and -5 are outside 0..31
    std::vector<uint8_t> index;
    PutRecord(index, 0, 6, 3, 2);           // 0: fits
    PutRecord(index, 4, 6, 3, 2);           // 1: runs past the data
    PutRecord(index, 0, 0, 2000, 1);        // 2: wider than any light
    PutRecord(index, 0xffffffff, 0, 0, 0);  // 3: absent
    index.resize(index.size() + 5);         // a partial record is not read
    EXPECT_EQ(thelightthingie::LoadFromBytes(index, data), 1);
    const thelightthingie::LightShape* s = thelightthingie::GetShape(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(std::vector<uint8_t>(s->strengths, s->strengths + 6), (std::vector<uint8_t>{0, 5, 31, 31, 0, 7}));
    for (int i : {1, 2, 3, 4, 99, 100, -1}) EXPECT_EQ(thelightthingie::GetShape(i), nullptr) << i;
    EXPECT_TRUE(reports.contains("does not fit"));
}

TEST_F(LightTest, AMissingLightFileMeansNoShapesButStillDarkness) {
    thelightthingie::LoadFromBytes({}, {});
    Lamp(kCentre + 1, kCentre, 0);
    LightMap::SetOverallLevel(10);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    ColoredLightPass(screen);
    EXPECT_EQ(At(320, 240), Dark(Dark(0x7fff, 10), 10));
}

TEST_F(LightTest, AmbientLevelsOfBothPasses) {
    struct Case {
        bool darkNights;
        int32_t overall, personal;
        int32_t coloured, monochrome;
    };
    const Case cases[] = {
        {false, 0, 0, 0, 0},  {false, 31, 0, 31, 31}, {true, 12, 0, 30, 12}, {true, 13, 0, 30, 24},
        {true, 20, 16, 4, 8}, {true, 20, 23, 0, 6},   {false, 20, 23, 0, 0}, {false, 9, 2, 7, 7},
    };
    for (const Case& c : cases) {
        Options().darkNights = c.darkNights ? 1 : 0;
        LightMap::SetOverallLevel(c.overall);
        WorldLists::personalLightSum = c.personal;
        EXPECT_EQ(LightMap::ColoredAmbient(), c.coloured) << c.overall << " " << c.personal;
        EXPECT_EQ(LightMap::MonochromeAmbient(), c.monochrome) << c.overall << " " << c.personal;
    }
    // A dead player sees everything at level 0.
    player->SetDeadFlag(1);
    EXPECT_EQ(LightMap::ColoredAmbient(), 0);
    EXPECT_EQ(LightMap::MonochromeAmbient(), 0);
}

TEST_F(LightTest, FullLightKeepsColoursAndFullDarkBlacksThemOut) {
    for (bool coloured : {false, true}) {
        Fill(0x5a5a);
        LightMap::SetOverallLevel(0);
        coloured ? ColoredLightPass(screen) : MonochromeLightPass(screen);
        EXPECT_EQ(At(10, 10), 0x5a5a);
        LightMap::SetOverallLevel(31);
        coloured ? ColoredLightPass(screen) : MonochromeLightPass(screen);
        EXPECT_EQ(At(10, 10), 0);
    }
}

TEST_F(LightTest, The565LayoutIsWrittenByThePass) {
    PixelFormat::Set565(true);
    Fill(0x7fff);
    ColoredLightPass(ScreenRect{0, 0, 8, 8});
    EXPECT_EQ(At(3, 3), 0xffdf);
    EXPECT_EQ(At(9, 3), 0x7fff) << "outside the rectangle";
}

// Blocks no light reaches at full light skip the level tables; their pixels must still come
// out exactly as the table pass writes them, top bit and 565 move included.
TEST_F(LightTest, UnlitBlocksAtFullLightMatchTheTablePass) {
    const uint16_t samples[] = {0x0000, 0x7fff, 0xffff, 0x8001, 0x5a5a, 0x03e0, 0x7c00, 0x001f, 0xabcd};
    for (bool to565 : {false, true})
        for (bool coloured : {false, true})
            for (uint16_t p : samples) {
                PixelFormat::Set565(to565);
                LightMap::SetOverallLevel(0);
                Fill(p);
                coloured ? ColoredLightPass(screen) : MonochromeLightPass(screen);
                const uint16_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
                const uint16_t want =
                    to565 ? static_cast<uint16_t>(r << 11 | g << 6 | b) : static_cast<uint16_t>(r << 10 | g << 5 | b);
                EXPECT_EQ(At(100, 100), want) << std::hex << p << " 565 " << to565 << " coloured " << coloured;
                EXPECT_EQ(At(639, 479), want) << std::hex << p;
            }
}

// Away from every light the level is the ambient one in every block: the shortcut for such
// blocks must write what the per-channel tables write, at every level and in both layouts.
TEST_F(LightTest, UnlitBlocksAtAnyLevelMatchTheTablePass) {
    const uint16_t samples[] = {0x7fff, 0xffff, 0x5a5a, 0x03e0, 0x7c00, 0x001f, 0x4321};
    for (bool to565 : {false, true})
        for (int32_t level : {1, 7, 12, 20, 30, 31})
            for (uint16_t p : samples) {
                PixelFormat::Set565(to565);
                LightMap::SetOverallLevel(level);
                Fill(p);
                MonochromeLightPass(screen);
                const uint16_t dark = Dark(p, level);
                const uint16_t want = to565 ? static_cast<uint16_t>((dark & 0x7fe0) << 1 | (dark & 0x1f)) : dark;
                EXPECT_EQ(At(200, 150), want) << std::hex << p << std::dec << " level " << level << " 565 " << to565;
                Fill(p);
                ColoredLightPass(screen);
                EXPECT_EQ(At(200, 150), want) << "coloured, " << std::hex << p;
            }
}

// A long unlit run may start anywhere in a cache line: from each of 34 neighbouring columns (so
// every head length before the first full line comes up, whatever the buffer's own alignment),
// rows of several lengths must come out as the table pass writes them, with the pixels beside
// the run left alone, on each darkening path.
TEST_F(LightTest, UnlitRunsFromEveryStartInALineMatchTheTablePass) {
    const int32_t widths[] = {65, 66, 97, 130, 301};
    for (LightPassPath path : {LightPassPath::Best, LightPassPath::Wide256, LightPassPath::Portable})
        for (int32_t width : widths)
            for (int32_t left = 0; left < 34; ++left) {
                SetLightPassPath(path);
                LightMap::SetOverallLevel(12);
                for (int32_t x = 0; x < screen.right; ++x) *TheBackBuffer().PixelAt(x, 7) = uint16_t(x * 2654435761u);
                MonochromeLightPass(ScreenRect{left, 7, left + width, 8});
                int32_t mismatches = 0;
                for (int32_t x = 0; x < screen.right; ++x) {
                    const auto p = uint16_t(x * 2654435761u);
                    mismatches += At(x, 7) != (x >= left && x < left + width ? Dark(p, 12) : p);
                }
                EXPECT_EQ(mismatches, 0) << "path " << static_cast<int>(path) << " width " << width << " from " << left;
            }
    SetLightPassPath(LightPassPath::Best);
}

TEST_F(LightTest, ALightBrightensItsShapeAcrossBlockBorders) {
    // Shape 1 (64 x 64) is centred off the 64 x 48 block grid so it straddles borders.
    CObj* lamp = Lamp(kCentre + 1, kCentre - 1, 0, kTorch, 1);
    LightMap::SetOverallLevel(20);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    int32_t cx, cy;
    ShapeCentre(lamp, &cx, &cy);
    const thelightthingie::LightShape* s = thelightthingie::GetShape(1);
    ASSERT_NE(s, nullptr);
    const int32_t left = cx - s->width / 2, top = cy - s->height / 2;
    ASSERT_NE(left / 64, (left + s->width - 1) / 64) << "the shape crosses a block column";
    ASSERT_NE(top / 48, (top + s->height - 1) / 48) << "the shape crosses a block row";
    int32_t mismatches = 0;
    for (int32_t y = top - 2; y < top + s->height + 2; ++y)
        for (int32_t x = left - 2; x < left + s->width + 2; ++x) {
            const bool inside = x >= left && x < left + s->width && y >= top && y < top + s->height;
            const int32_t v = inside ? s->strengths[(y - top) * s->width + (x - left)] : 0;
            mismatches += At(x, y) != Dark(0x7fff, std::clamp(20 - v, 0, 31));
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(At(cx, cy), 0x7fff) << "the middle is fully lit";
}

// Every pixel of a screen of mixed colours (top bit included), under two overlapping lights and
// with the picture's ring turned, is the table pass's pixel, in both layouts; pixels outside the
// pass's rectangle stay.
TEST_F(LightTest, EveryPixelUnderOverlappingLightsMatchesTheTablePass) {
    CObj* lamps[] = {Lamp(kCentre + 1, kCentre - 1, 0, kTorch, 1), Lamp(kCentre + 2, kCentre, 0, kTorch, 2)};
    for (bool to565 : {false, true}) {
        // Odd edges, so runs end at every lane position.
        const int32_t mismatches = PassMismatches(lamps, ScreenRect{3, 1, 637, 479}, 17, to565);
        EXPECT_EQ(mismatches, 0) << "565 " << to565;
    }
    TheBackBuffer().SetRingOffset(0);
}

// Every strength under every ambient level, where one source shines alone and where two
// overlap, through each darkening path, over the whole screen and over a part with odd edges.
TEST_F(LightTest, EveryStrengthAtEveryLevelMatchesTheTablePassOnEachPath) {
    // One shape of odd width (its stretches end inside a group) holding every strength on
    // every row.
    constexpr uint16_t kW = 45, kH = 40;
    std::vector<uint8_t> data(size_t(kW) * kH), index;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) data[size_t(y) * kW + x] = static_cast<uint8_t>((x + 3 * y) % 32);
    PutRecord(index, 0, uint32_t(data.size()), kW, kH);
    ASSERT_EQ(thelightthingie::LoadFromBytes(index, data), 1);
    CObj* lamps[] = {Lamp(kCentre + 1, kCentre, 0, kTorch, 0), Lamp(kCentre + 2, kCentre, 0, kTorch, 0)};
    const ScreenRect rects[] = {screen, ScreenRect{5, 3, 629, 477}};
    for (LightPassPath path : {LightPassPath::Best, LightPassPath::Wide256, LightPassPath::Portable})
        for (int32_t level = 0; level < 32; ++level) {
            SetLightPassPath(path);
            const bool to565 = level % 2 == 1;
            const int32_t mismatches = PassMismatches(lamps, rects[(level / 2) % 2], level, to565);
            EXPECT_EQ(mismatches, 0) << "path " << static_cast<int>(path) << " level " << level << " 565 " << to565;
        }
    SetLightPassPath(LightPassPath::Best);
    TheBackBuffer().SetRingOffset(0);
}

TEST_F(LightTest, AWallOneTileOnKeepsTheLightIn) {
    CObj* lamp = Lamp(kCentre + 1, kCentre, 0);
    LightMap::SetOverallLevel(20);
    int32_t cx, cy;
    ShapeCentre(lamp, &cx, &cy);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    EXPECT_EQ(At(cx, cy), 0x7fff);

    CObj* wall = NewStaticObj(kWall);
    wall->PlaceInWorld(kCentre + 2, kCentre + 1, 5);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    EXPECT_EQ(At(cx, cy), Dark(0x7fff, 20)) << "a wall more than 4 above blocks it";
    wall->MoveTo(kCentre + 2, kCentre + 1, 4);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    EXPECT_EQ(At(cx, cy), 0x7fff) << "4 above does not";
    wall->Unlink();
    wall->Release();
}

TEST_F(LightTest, AWornLightShinesFromItsWearer) {
    Lamp(kCentre + 2, kCentre, 0);
    DirtyRectList::Reset();
    InvalidateObjectLight(WorldLists::lights.head);
    ASSERT_EQ(DirtyRectList::Count(), 1);
    const ScreenRect ground = DirtyRectList::At(0);

    CMobile* m = Mobile(0x900, 400, kCentre + 2, kCentre);
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000901, kTorch, 2, 0x900, 0));
    DirtyRectList::Reset();
    InvalidateObjectLight(m->layers[2]);
    ASSERT_EQ(DirtyRectList::Count(), 1);
    const ScreenRect worn = DirtyRectList::At(0);
    EXPECT_EQ(worn.left, ground.left + 1);
    EXPECT_EQ(worn.top, ground.top - 23);
    EXPECT_EQ(worn.Width(), ground.Width());
}

TEST_F(LightTest, AStepMarksTheWornLightWhereItWasAndWhereItGoes) {
    CMobile* m = Mobile(0x900, 400, kCentre + 2, kCentre);
    ASSERT_TRUE(CObjectManager::HandleEquip(0x40000901, kTorch, 2, 0x900, 0));
    CDynamicObj* torch = m->layers[2];
    ASSERT_TRUE(torch->inLightList);
    auto lightRect = [&] {
        DirtyRectList::Reset();
        InvalidateObjectLight(torch);
        return DirtyRectList::At(0);
    };
    const ScreenRect before = lightRect();
    CObjectManager::HandleMove(0x900, 400, 0, 0, kCentre + 3, kCentre, 0, 2, 0, 0);
    ASSERT_EQ(m->queuedSteps, 1);
    DirtyRectList::Reset();
    for (int i = 0; i < 64 && (m->stepsLeft > 0 || m->queuedSteps > 0); ++i) MobileMotion::StepMobile(*m);
    ASSERT_EQ(m->x, kCentre + 3);
    std::vector<ScreenRect> marked;
    for (int32_t i = 0; i < DirtyRectList::Count(); ++i) marked.push_back(DirtyRectList::At(i));
    const ScreenRect after = lightRect();
    EXPECT_NE(before.left, after.left);
    // The list keeps its rectangles apart, so an area is covered when each of its pixels is.
    auto covered = [&](const ScreenRect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                bool in = false;
                for (const ScreenRect& d : marked)
                    in = in || (x >= d.left && x < d.right && y >= d.top && y < d.bottom);
                if (!in) return false;
            }
        return true;
    };
    EXPECT_TRUE(covered(before)) << "the light is taken away where the mobile stood";
    EXPECT_TRUE(covered(after)) << "and marked where it stands now";
}

TEST_F(LightTest, ALightInAContainerLyingNowhereGivesNoLight) {
    auto* bag = static_cast<CContainerObj*>(NewItemForGraphic(0x40000950, kChest, 0));
    ASSERT_TRUE(bag->IsContainer());
    CDynamicObj* torch = NewDynamicObj(0x40000951, kTorch, 0);
    ASSERT_TRUE(PlaceInContainer(torch, bag, 0, 0, 0));
    torch->inLightList = 1;
    CObj::Lights::PushFront(WorldLists::lights, torch);
    LightMap::SetOverallLevel(20);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    BackBuffer& bb = TheBackBuffer();
    EXPECT_EQ(std::count(bb.Pixels(), bb.Pixels() + bb.PixelCount(), Dark(0x7fff, 20)), bb.PixelCount());
    CObj::Lights::Remove(WorldLists::lights, torch);
    torch->inLightList = 0;
    bag->Release();
}

TEST_F(LightTest, ColouredKindsTintTheLight) {
    // Green (0x3914..0x3929) always uses shape 2 in the coloured pass, even with an index of
    // 100 or more, and none in the monochrome pass.
    CObj* green = Lamp(kCentre + 1, kCentre, 0, 0x3914, 100);
    LightMap::SetOverallLevel(20);
    int32_t cx, cy;
    ShapeCentre(green, &cx, &cy);
    Fill(0x7fff);
    MonochromeLightPass(screen);
    EXPECT_EQ(At(cx, cy), Dark(0x7fff, 20));
    Fill(0x7fff);
    ColoredLightPass(screen);
    const uint16_t p = At(cx, cy);
    const auto& t = GetLightScaleTable();
    EXPECT_EQ((p >> 10) & 31, t.scale[20][31]) << "red keeps the ambient level";
    EXPECT_EQ(p & 31, t.scale[20][31]) << "blue keeps the ambient level";
    EXPECT_EQ((p >> 5) & 31, t.scale[20 - 20][31]) << "green loses c2(31) = 28, clamped at 0";
}

}  // namespace
