/*
 * Checks how graphics are swapped by season. SetSeason picks the season in shared state,
 * SeasonRemap then answers for land and StaticSeasonRemap for statics, and a graphic without a
 * replacement comes back unchanged. Among the seasons tried, land changes in 3 alone and statics
 * in 0, 2 and 4.
 */
#include <gtest/gtest.h>

#include "world/season_remap.h"
#include "support/world_test_support.h"

namespace {

using worldtest::ScopedWorldTables;

TEST(SeasonRemap, LandChangesOnlyInSeason3) {
    ScopedWorldTables tables;
    EXPECT_EQ(GetSeason(), 1);
    struct Case {
        int land;
        int snow;
    };
    // The last three rows have no replacement and stay the same even in season 3; 1541 lies just
    // past 1540, which has one.
    const Case cases[] = {{196, 282},  {199, 285},  {206, 1472}, {251, 285}, {804, 913}, {809, 918},  {1524, 285},
                          {1533, 283}, {1538, 285}, {1540, 285}, {3, 3},     {200, 200}, {1541, 1541}};
    for (int season : {0, 1, 2, 3, 4, 9, -1}) {
        SetSeason(season);
        for (const Case& c : cases)
            EXPECT_EQ(SeasonRemap(c.land), season == 3 ? c.snow : c.land) << "season " << season << " land " << c.land;
    }
    SetSeason(3);
    // Season 3 is set so that the range alone keeps these unchanged.
    EXPECT_EQ(SeasonRemap(-1), -1);
    EXPECT_EQ(SeasonRemap(0x4000), 0x4000);
    EXPECT_EQ(SeasonRemap(0x8001), 0x8001);
}

TEST(StaticSeasonRemap, TablesOfSeasons0And2And4) {
    ScopedWorldTables tables;
    struct Case {
        int season;
        int graphic;
        int result;
    };
    // One graphic may have several replacements: 3343 becomes 3263 in season 0 and 6940 in season
    // 4.
    const Case cases[] = {
        {0, 3239, 3204},     {0, 3253, 3146}, {0, 3348, 3371}, {0, 3343, 3263}, {0, 3347, 3375}, {0, 3204, 3204},
        {2, 3204, 6946},     {2, 3213, 3270}, {2, 3305, 3391}, {2, 3246, 6945}, {2, 3303, 3304}, {2, 3481, 3483},
        {2, 3239, 3144},     {4, 3127, 7086}, {4, 3233, 7086}, {4, 3375, 7086}, {4, 3369, 7068}, {4, 3254, 7069},
        {4, 3260, 7053},     {4, 3211, 7044}, {4, 3351, 4651}, {4, 3148, 6934}, {4, 7038, 7732}, {4, 3343, 6940},
        {4, 3126, 3126},     {1, 3239, 3239}, {3, 3239, 3239}, {3, 3204, 3204}, {5, 3204, 3204}, {4, -1, -1},
        {4, 0x4000, 0x4000},
    };
    for (const Case& c : cases) {
        SetSeason(c.season);
        EXPECT_EQ(StaticSeasonRemap(c.graphic), c.result) << "season " << c.season << " graphic " << c.graphic;
    }
}

TEST(SeasonRemap, Season4LeavesLandButChangesStatics) {
    ScopedWorldTables tables;
    SetSeason(4);
    EXPECT_EQ(SeasonRemap(206), 206);
    EXPECT_EQ(StaticSeasonRemap(3204), 7044);
}

}  // namespace
