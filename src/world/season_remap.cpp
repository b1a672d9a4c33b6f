/*
 * Maps land and static graphics to their seasonal replacements through full lookup tables. Short
 * change lists are expanded once over an identity table, so a graphic with no change maps to
 * itself and each later lookup is one array read. The two remap functions check the graphic range
 * and the current season before they touch a table. The season is a single shared value read at
 * each call, so a graphic remapped earlier is not updated when it changes.
 */
#include "world/season_remap.h"

#include <array>
#include <cstddef>

namespace {

int g_season = kStartSeason;

// Size of each table and the exclusive upper limit for graphics: 0x4000 is 16384, so valid ids are
// 0..16383.
constexpr int kGraphics = 0x4000;

struct Change {
    uint16_t from;
    uint16_t to;
};

// Land in season 3 (snow).
constexpr Change kLandSeason3[] = {
    {196, 282},  {197, 283},  {198, 284},  {199, 285},  {206, 1472}, {248, 282},  {249, 283},  {250, 284},
    {251, 285},  {804, 913},  {805, 914},  {806, 915},  {807, 916},  {808, 917},  {809, 918},  {1521, 282},
    {1522, 283}, {1523, 284}, {1524, 285}, {1529, 282}, {1530, 283}, {1531, 284}, {1532, 285}, {1533, 283},
    {1534, 284}, {1535, 285}, {1536, 283}, {1537, 284}, {1538, 285}, {1539, 284}, {1540, 285},
};

constexpr Change kStaticSeason0[] = {
    {3239, 3204}, {3244, 3142}, {3245, 3144}, {3246, 3146}, {3253, 3146}, {3247, 3150},
    {3248, 3149}, {3254, 3371}, {3341, 3371}, {3348, 3371}, {3340, 3369}, {3342, 3262},
    {3343, 3263}, {3344, 3264}, {3345, 3207}, {3346, 3128}, {3347, 3375},
};

constexpr Change kStaticSeason2[] = {
    {3204, 6946}, {3248, 6946}, {3211, 3270}, {3212, 3270}, {3213, 3270}, {3214, 3270}, {3230, 3391},
    {3305, 3391}, {3239, 3144}, {3244, 6943}, {3245, 6944}, {3246, 6945}, {3247, 3341}, {3253, 3344},
    {3254, 3371}, {3271, 3150}, {3278, 3279}, {3281, 3282}, {3284, 3285}, {3291, 3292}, {3294, 3295},
    {3297, 3298}, {3300, 3301}, {3303, 3304}, {3306, 3392}, {3477, 3479}, {3481, 3483},
};

// Season 4 (desolation): many graphics fall to a few.
struct ManyToOne {
    // Both ends are included: {7086, 3231, 3236} turns the six graphics 3231 to 3236 into 7086.
    uint16_t to;
    uint16_t first;
    uint16_t last;
};
constexpr ManyToOne kStaticSeason4[] = {
    {7086, 3127, 3128}, {7086, 3143, 3143}, {7086, 3146, 3147}, {7086, 3149, 3149}, {7086, 3212, 3213},
    {7086, 3219, 3220}, {7086, 3224, 3224}, {7086, 3231, 3236}, {7086, 3248, 3252}, {7086, 3255, 3255},
    {7086, 3269, 3269}, {7086, 3340, 3342}, {7086, 3344, 3344}, {7086, 3346, 3347}, {7086, 3352, 3353},
    {7086, 3373, 3373}, {7086, 3375, 3375}, {7068, 3141, 3141}, {7068, 3144, 3144}, {7068, 3150, 3150},
    {7068, 3205, 3205}, {7068, 3239, 3239}, {7068, 3246, 3247}, {7068, 3253, 3253}, {7068, 3349, 3349},
    {7068, 3369, 3369}, {7069, 3142, 3142}, {7069, 3145, 3145}, {7069, 3254, 3254}, {7053, 3214, 3214},
    {7053, 3225, 3225}, {7053, 3244, 3244}, {7053, 3257, 3262}, {7053, 3350, 3350}, {7044, 3204, 3204},
    {7044, 3211, 3211}, {4651, 3345, 3345}, {4651, 3348, 3348}, {4651, 3351, 3351}, {6934, 3148, 3148},
    {4482, 3230, 3230}, {6881, 3245, 3245}, {7402, 3256, 3256}, {6925, 3271, 3271}, {3799, 3305, 3305},
    {3391, 3306, 3306}, {6940, 3343, 3343}, {6933, 3371, 3371}, {7732, 7038, 7038},
};

using Table = std::array<uint16_t, kGraphics>;

// Starting from identity lets the change lists name only the graphics that differ.
Table Identity() {
    Table t;
    for (int i = 0; i < kGraphics; ++i) t[i] = static_cast<uint16_t>(i);
    return t;
}

template <size_t N>
Table Build(const Change (&changes)[N]) {
    // Each entry is written straight from the list, so a replacement is not itself remapped. A
    // later entry for the same graphic would win, and every `from` must be below kGraphics because
    // the index is not checked.
    Table t = Identity();
    for (const Change& c : changes) t[c.from] = c.to;
    return t;
}

// Built on first use: one lookup per tile afterwards.
const Table& LandSnow() {
    static const Table t = Build(kLandSeason3);
    return t;
}

// The first call builds all three tables, whichever season is asked for. Any season other than 0
// or 2 gets the season 4 table, so callers must rule out the seasons without static changes first.
const Table& StaticsFor(int season) {
    static const Table s0 = Build(kStaticSeason0);
    static const Table s2 = Build(kStaticSeason2);
    static const Table s4 = [] {
        Table t = Identity();
        for (const ManyToOne& m : kStaticSeason4)
            for (int g = m.first; g <= m.last; ++g) t[g] = m.to;
        return t;
    }();
    return season == 0 ? s0 : season == 2 ? s2 : s4;
}

}  // namespace

int GetSeason() { return g_season; }

void SetSeason(int season) { g_season = season; }

int SeasonRemap(int landGraphic) {
    if (landGraphic < 0 || landGraphic >= kGraphics) return landGraphic;
    // In season 3 graphic 196 becomes 282; in any other season it stays 196.
    if (g_season != 3) return landGraphic;  // seasons 0, 1, 2 and 4 keep every land tile
    return LandSnow()[landGraphic];
}

int StaticSeasonRemap(int graphic) {
    if (graphic < 0 || graphic >= kGraphics) return graphic;
    // Seasons 1 and 3 leave statics alone, as does any value outside 0..4. Without this test they
    // would fall into the season 4 table. Graphic 3204 gives 6946 in season 2, 7044 in season 4
    // and itself in season 0.
    if (g_season != 0 && g_season != 2 && g_season != 4) return graphic;
    return StaticsFor(g_season)[graphic];
}
