// The rules of the paperdoll and the status windows that need no window: covered layers, the
// layer orders, bar fills and the status sheet's tooltip regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"
#include "mkdata/anim_ids.h"
#include "mkdata/paperdoll_art.h"

namespace {

// Rule tests feed literal inputs to plain functions and compare the results, so they share no
// state and may run in any order. The last test works on pixels instead: it fills a map with
// pictures, pairs each body with its trousers, finds the rows from waist to hands, and counts
// empty pixels between the outermost drawn ones. Its assertions on the pictures and rows come
// before that count, because the count relies on both pictures existing and on a valid row range.
TEST(PaperdollRules, CoveredLayers) {
    struct Case {
        int32_t layer;
        std::vector<std::pair<int32_t, int32_t>> worn;  // layer, graphic
        bool covered;
    };
    // Some layers are covered only by certain graphics. Layer 11 is covered by graphics 8270 and
    // 9862 on layer 22 but not by 9863 or 1000, and layer 3 by 5137 on layer 4 but not by 5138.
    const Case cases[] = {
        {13, {{22, 1000}}, true}, {19, {{22, 1000}}, true},  {4, {{22, 1000}}, false},  {4, {{24, 1}}, true},
        {3, {{24, 1}}, true},     {3, {{4, 5137}}, true},    {3, {{4, 5138}}, false},   {11, {{22, 8270}}, true},
        {11, {{22, 9862}}, true}, {11, {{22, 9863}}, false}, {11, {{22, 1000}}, false}, {5, {{22, 1}, {24, 1}}, false},
    };
    for (const Case& c : cases) {
        int32_t g[kCoverSlots];
        // Graphic -1 marks an empty layer; each slot needs a value before the worn ones are set,
        // since the array starts uninitialised.
        std::fill(std::begin(g), std::end(g), -1);
        for (auto [layer, graphic] : c.worn) g[layer] = graphic;
        EXPECT_EQ(IsLayerCovered(c.layer, g), c.covered) << "layer " << c.layer;
    }
}

TEST(PaperdollRules, OrdersPlaceLayer13) {
    auto indexOf = [](PaperdollOrder o, int32_t layer) {
        const int32_t* order = PaperdollLayerOrder(o);
        // A layer absent from the order gives kPaperdollOrderLength, one past the last valid
        // index.
        return int32_t(std::find(order, order + kPaperdollOrderLength, layer) - order);
    };
    EXPECT_EQ(indexOf(PaperdollOrder::B, 13), 1);  // right after layer 20
    EXPECT_EQ(indexOf(PaperdollOrder::Standard, 13), indexOf(PaperdollOrder::Standard, 19) + 1);
    EXPECT_EQ(indexOf(PaperdollOrder::A, 13), indexOf(PaperdollOrder::A, 24) + 1);
    EXPECT_LT(indexOf(PaperdollOrder::A, 13), indexOf(PaperdollOrder::A, 19));

    struct Case {
        int32_t anim19, anim13;
        bool newer;
        PaperdollOrder want;
    };
    // 528 on layer 19 or 538 on layer 13 selects A. 921 selects B only with the newer flag and
    // otherwise stays Standard; with 528 and 925 together, B wins over A.
    const Case cases[] = {
        {0, 0, false, PaperdollOrder::Standard}, {528, 0, false, PaperdollOrder::A},
        {0, 538, false, PaperdollOrder::A},      {0, 921, true, PaperdollOrder::B},
        {528, 925, true, PaperdollOrder::B},     {0, 921, false, PaperdollOrder::Standard},
    };
    for (const Case& c : cases) EXPECT_EQ(ChoosePaperdollOrder(c.anim19, c.anim13, c.newer), c.want);
}

TEST(StatusRules, BarFill) {
    struct Case {
        uint32_t current, maximum;
        int32_t want;
    };
    // The bar is 109 wide: 30 of 120 gives 109 * 30 / 120 = 27.25, cut to 27. A maximum of 0
    // counts as full, and 60 of 50 stops at 109.
    const Case cases[] = {{120, 0, 109}, {30, 120, 27}, {0, 50, 0}, {60, 50, 109}, {50, 50, 109}};
    for (const Case& c : cases) EXPECT_EQ(CStatusGump::BarFill(109, c.current, c.maximum), c.want);
}

TEST(StatusRules, TooltipRegions) {
    struct Case {
        int32_t x, y, want;
    };
    // A result of 0 means the point lies in no region.
    const Case cases[] = {{56, 69, 1061146},   {121, 123, 1061147}, {150, 130, 1061151},
                          {330, 151, 1061157}, {340, 70, 1061158},  {340, 140, 1061162},
                          {122, 80, 0},        {20, 80, 0},         {340, 90, 0}};
    for (const Case& c : cases) EXPECT_EQ(CStatusGump::TooltipNumberAt(c.x, c.y), c.want) << c.x << "," << c.y;
}

// The install's figure as the paperdoll draws it: each body with the trousers it wears (the
// female picture where the install has one). From the waist of the trousers down to the
// hands, no strip of the window may show between an arm, the trunk and the trousers.
TEST(PaperdollArt, TheTrousersMeetTheBodyOfEitherFigure) {
    std::map<int32_t, mkdata::Picture> art;
    mkdata::AddPaperdollGumpPictures(art);
    constexpr int32_t kPants = 50000 + mkdata::anim::kAnimPants;
    const struct {
        const char* figure;
        int32_t body, pants;
    } cases[] = {{"male", 12, kPants}, {"female", 13, art.count(kPants + 10000) ? kPants + 10000 : kPants}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure);
        ASSERT_TRUE(art.count(c.body) && art.count(c.pants));
        const mkdata::Picture& body = art.at(c.body);
        const mkdata::Picture& pants = art.at(c.pants);
        // One x must address the same column in both pictures, so the widths have to agree.
        ASSERT_EQ(body.width, pants.width);
        int32_t waist = -1, hands = -1;
        // Finds the topmost row with a drawn trouser pixel; setting waist ends both loops.
        for (int32_t y = 0; y < pants.height && waist < 0; ++y)
            for (int32_t x = 0; x < pants.width && waist < 0; ++x)
                if (pants.get(x, y) != 0) waist = y;
        // There is no early exit, so the lowest matching row wins.
        for (int32_t y = 0; y < body.height; ++y)
            if (body.get(0, y) == 0 && body.get(body.width / 2, y) != 0) {
                int32_t left = 0;
                while (left < body.width && body.get(left, y) == 0) ++left;
                // The arms reach far out from the centre: with a body 200 wide, the first drawn
                // pixel must lie left of column 70.
                if (left < body.width / 2 - 30) hands = y;  // a row that still holds the arms
            }
        ASSERT_GE(waist, 0);
        ASSERT_GT(hands, waist);
        for (int32_t y = waist; y <= hands; ++y) {
            int32_t first = -1, last = -1, gaps = 0;
            for (int32_t x = 0; x < body.width; ++x)
                if (body.get(x, y) != 0 || pants.get(x, y) != 0) {
                    if (first < 0) first = x;
                    last = x;
                }
            // Only pixels empty in both pictures count, and only between the outermost drawn ones,
            // so the background at either side is ignored.
            for (int32_t x = first; x <= last; ++x) gaps += body.get(x, y) == 0 && pants.get(x, y) == 0;
            EXPECT_EQ(gaps, 0) << "row " << y;
        }
    }
}

}  // namespace
