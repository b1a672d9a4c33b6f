// The rules of the paperdoll and the status windows that need no window: covered layers, the
// layer orders, bar fills and the status sheet's tooltip regions.
#include <gtest/gtest.h>

#include <algorithm>

#include "gumps/paperdoll_gump.h"
#include "gumps/status_gump.h"

namespace {

TEST(PaperdollRules, CoveredLayers) {
    struct Case {
        int32_t layer;
        std::vector<std::pair<int32_t, int32_t>> worn;  // layer, graphic
        bool covered;
    };
    const Case cases[] = {
        {13, {{22, 1000}}, true},   {19, {{22, 1000}}, true},    {4, {{22, 1000}}, false},
        {4, {{24, 1}}, true},       {3, {{24, 1}}, true},        {3, {{4, 5137}}, true},
        {3, {{4, 5138}}, false},    {11, {{22, 8270}}, true},    {11, {{22, 9862}}, true},
        {11, {{22, 9863}}, false},  {11, {{22, 1000}}, false},   {5, {{22, 1}, {24, 1}}, false},
    };
    for (const Case& c : cases) {
        int32_t g[kCoverSlots];
        std::fill(std::begin(g), std::end(g), -1);
        for (auto [layer, graphic] : c.worn) g[layer] = graphic;
        EXPECT_EQ(IsLayerCovered(c.layer, g), c.covered) << "layer " << c.layer;
    }
}

TEST(PaperdollRules, OrdersPlaceLayer13) {
    auto indexOf = [](PaperdollOrder o, int32_t layer) {
        const int32_t* order = PaperdollLayerOrder(o);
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
    const Case cases[] = {{120, 0, 109}, {30, 120, 27}, {0, 50, 0}, {60, 50, 109}, {50, 50, 109}};
    for (const Case& c : cases) EXPECT_EQ(CStatusGump::BarFill(109, c.current, c.maximum), c.want);
}

TEST(StatusRules, TooltipRegions) {
    struct Case {
        int32_t x, y, want;
    };
    const Case cases[] = {{56, 69, 1061146},  {121, 123, 1061147}, {150, 130, 1061151}, {330, 151, 1061157},
                          {340, 70, 1061158}, {340, 140, 1061162}, {122, 80, 0},        {20, 80, 0},
                          {340, 90, 0}};
    for (const Case& c : cases) EXPECT_EQ(CStatusGump::TooltipNumberAt(c.x, c.y), c.want) << c.x << "," << c.y;
}

}  // namespace
