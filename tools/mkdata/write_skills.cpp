// The skills data files ("skills.idx" and "skills.mul": 52 records of a usable byte and the
// name) and the gump art of the skill window, the skill and ability icons, the spell icons and
// the target bars.
#include <algorithm>
#include <cmath>
#include <map>

#include "mkdata/graphics_encode.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/skill_data.h"

namespace mkdata {

namespace {

// Names sort apart by byte order: the small letters of "bowyery" and "zoology" come after
// every capital, and "Tracking" before "Tracking Lore".
const SkillRecord kSkills[kSkillRecordCount] = {
    {1, "Herbalism"}, {1, "Appraisal"},   {0, "Brewing"},    {1, "Ward Lore"},   {1, "Quarrying"},
    {0, "Blocking"},  {0, "Fletching"},   {0, "Carving"},    {0, "Dueling"},     {1, "Calming"},
    {0, "Tinkering"}, {0, "Woodcraft"},   {0, "Husbandry"},  {0, "Forging"},     {1, "Mending"},
    {0, "Hauling"},   {1, "Concealment"}, {1, "Provoking"},  {1, "Scrutiny"},    {0, "Spellcraft"},
    {0, "Lumbering"}, {0, "Bladework"},   {1, "Meditation"}, {0, "Fishing"},     {0, "Bludgeons"},
    {0, "Archery"},   {1, "Lockpicking"}, {0, "Piercing"},   {0, "Wrestling"},   {1, "Pilfering"},
    {0, "Tailoring"}, {1, "Snooping"},    {0, "Cooking"},    {1, "Tracking"},    {1, "Tracking Lore"},
    {0, "Resisting"}, {1, "Taming"},      {0, "Mining"},     {1, "Veterinary"},  {0, "Tactics"},
    {1, "Poisoning"}, {0, "bowyery"},     {1, "Sneaking"},   {1, "Remove Trap"}, {0, "Necrolore"},
    {0, "Focus"},     {0, "Chivalry"},    {0, "Mysticism"},  {1, "Spirit Talk"}, {0, "Warding"},
    {1, "Imbuing"},   {3, "zoology"},
};

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = uint16_t((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

// A bevelled box.
Picture Box(int w, int h, int r, int g, int b, bool sunken = false) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool lit = x == 0 || y == 0, dark = x == w - 1 || y == h - 1;
            if (sunken) std::swap(lit, dark);
            const double f = lit ? 1.3 : dark ? 0.5 : 0.9 + 0.1 * ((x * 7 + y * 13) % 5) / 4.0;
            p.at(x, y) = Rgb(int(r * f), int(g * f), int(b * f));
        }
    return p;
}

// Parchment with a wavy darker edge on the left and right.
Picture Paper(int w, int h, int seed, bool top, bool bottom) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = 6 + int(3 * std::sin((y + seed * 11) * 0.21));
            if (x < edge - 4 || x >= w - edge + 4) continue;
            if ((top && y < 3) || (bottom && y >= h - 3)) {
                p.at(x, y) = Rgb(14, 10, 5);
                continue;
            }
            const bool rim = x < edge || x >= w - edge;
            const int grain = ((x * 31 + y * 17 + seed) % 7);
            p.at(x, y) = rim ? Rgb(20, 15, 8) : Rgb(28 - grain / 3, 25 - grain / 3, 18 - grain / 3);
        }
    return p;
}

Picture Lock(int kind) {
    Picture p(14, 14);
    const uint16_t ink = kind == 0 ? Rgb(4, 20, 4) : Rgb(22, 4, 4);
    for (int i = 0; i < 5; ++i)
        for (int x = 7 - i; x <= 6 + i; ++x) p.at(x, kind == 0 ? 3 + i : 10 - i) = ink;
    for (int y = kind == 0 ? 8 : 1; y < (kind == 0 ? 13 : 6); ++y) p.at(6, y) = p.at(7, y) = ink;
    return p;
}

Picture Expander(bool open) {
    Picture p = Box(12, 12, 22, 18, 10);
    for (int x = 3; x < 9; ++x) p.at(x, 6) = Rgb(4, 3, 1);
    if (!open)
        for (int y = 3; y < 9; ++y) p.at(6, y) = Rgb(4, 3, 1);
    return p;
}

// A round emblem with a number of spokes, for the ability and spell icons.
Picture Emblem(int size, int spokes, int r, int g, int b) {
    Picture p(size, size);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > c) continue;
            const double a = std::atan2(dy, dx) * spokes;
            const bool spoke = std::cos(a) > 0.6 && d > c / 4;
            p.at(x, y) = d > c - 2 ? Rgb(6, 6, 6) : spoke ? Rgb(31, 30, 24) : Rgb(r, g, b);
        }
    return p;
}

}  // namespace

const SkillRecord* SkillRecords() { return kSkills; }

bool WriteSkills(const std::string& folder) {
    IdxMulWriter w(kSkillRecordCount);
    for (uint32_t i = 0; i < uint32_t(kSkillRecordCount); ++i) {
        std::vector<uint8_t> record;
        record.push_back(kSkills[i].usable);
        for (const char* c = kSkills[i].name; *c != 0; ++c) record.push_back(uint8_t(*c));
        w.set(i, record);
    }
    return w.write(folder + "/skills.idx", folder + "/skills.mul");
}

void AddSkillGumpPictures(std::map<int32_t, Picture>& g) {
    // The skill window's scroll: top, two middle pieces, bottom.
    g.emplace(8000, Paper(345, 70, 0, true, false));
    g.emplace(8001, Paper(345, 60, 1, false, false));
    g.emplace(8002, Paper(345, 60, 2, false, false));
    g.emplace(8003, Paper(345, 40, 3, false, true));
    g.emplace(2093, Box(40, 10, 16, 12, 6));  // minimise bar
    // The resize corner (2094, 2095), the arrows (2084, 2085), the thumb (2088), the rule (2091)
    // and the dots (2101) are the bulletin board's art of the same ids.
    g.emplace(2360, Box(14, 14, 26, 24, 18, true));
    Picture ticked = Box(14, 14, 26, 24, 18, true);
    for (int i = 3; i < 11; ++i) ticked.at(i, i) = ticked.at(13 - i, i) = Rgb(3, 3, 3);
    g.emplace(2361, ticked);
    g.emplace(2103, Box(12, 12, 8, 14, 24));  // use a skill
    g.emplace(2104, Box(12, 12, 5, 9, 16, true));
    g.emplace(2436, Lock(0));
    g.emplace(2438, Lock(1));
    g.emplace(2086, Expander(true));
    g.emplace(2087, Expander(false));
    g.emplace(2100, Box(60, 16, 18, 8, 4));  // the title plate (its word: the button labels)
    g.emplace(2102, Box(24, 12, 18, 8, 4));
    g.emplace(2105, Box(60, 20, 20, 16, 8));  // the minimised window
    // The skill icon's size and its 9-piece frame.
    g.emplace(2241, Emblem(44, 5, 8, 10, 22));
    const int e = 6, m = 20;
    const int sizes[9][2] = {{e, e}, {m, e}, {e, e}, {e, m}, {m, m}, {e, m}, {e, e}, {m, e}, {e, e}};
    for (int i = 0; i < 9; ++i) g.emplace(9400 + i, Box(sizes[i][0], sizes[i][1], i == 4 ? 6 : 14, i == 4 ? 8 : 12, 4));
    // Target bars: the frame and the health strip.
    Picture frame = Box(40, 8, 20, 20, 20);
    g.emplace(4200, frame);
    Picture strip(37, 8);
    for (int y = 2; y < 6; ++y)
        for (int x = 3; x < 37; ++x) strip.at(x, y) = Rgb(20, 20, 20);
    g.emplace(4201, strip);
    // Ability icons 20992..21004 and the spell icons of the first book.
    for (int n = 1; n <= 13; ++n) g.emplace(20991 + n, Emblem(44, n + 1, 8 + n, 4, 20 - n));
    // The spellbook sets a spell's name beside its icon, wrapped to 133 pixels less the width
    // of icon 2240 on the left page and 123 less on the right: 40 leaves room for
    // "Resurrection" in the book hand. Spell 2's icon is the skill icon's 44 above, which
    // still ends before the name and the rule under the icons.
    for (int id = 1; id <= 64; ++id) g.emplace(2239 + id, Emblem(40, 2 + id % 7, 4 + id % 8, 6 + id % 5, 16));
    // The group dialog's buttons and text field.
    g.emplace(5050, Box(56, 20, 8, 16, 8));
    g.emplace(5051, Box(56, 20, 6, 12, 6, true));
    g.emplace(5052, Box(56, 20, 16, 8, 8));
    g.emplace(5053, Box(56, 20, 12, 6, 6, true));
    g.emplace(5210, Box(160, 20, 6, 6, 8, true));
}

}  // namespace mkdata
