#include <algorithm>
#include <cmath>

#include "mkdata/creation_data.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

namespace {

uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 31); };
    const uint16_t p = static_cast<uint16_t>((c(r) << 10) | (c(g) << 5) | c(b));
    return p ? p : 1;
}

Picture Solid(int w, int h, uint16_t colour, bool rim = true) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = rim && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
            p.at(x, y) = edge ? Rgb(4, 4, 4) : colour;
        }
    return p;
}

// The picture laid `top` blank rows down in a transparent picture `height` rows tall.
Picture Margined(const Picture& inner, int top, int height) {
    Picture p(inner.width, height);
    for (int y = 0; y < inner.height && top + y < height; ++y)
        for (int x = 0; x < inner.width; ++x) p.at(x, top + y) = inner.get(x, y);
    return p;
}

// The slider's parts: the thumb (16 rows) under three blank rows, the track (12 rows) in the
// thumb's middle rows.
constexpr int kSliderThumbTop = 3;
constexpr int kSliderTrackTop = kSliderThumbTop + 2;
constexpr int kSliderHeight = kSliderThumbTop + 16;

// The preview panels' rim.
constexpr int kPanelRim = 4;

// A grey figure part: hued layers take their colour from the grey's brightness.
Picture Shape(int w, int h, int left, int top, int right, int bottom, int grey) {
    Picture p(w, h);
    for (int y = top; y < bottom && y < h; ++y)
        for (int x = left; x < right && x < w; ++x) p.at(x, y) = Rgb(grey, grey, grey);
    return p;
}

Picture Disc(int w, int h, int cx, int cy, int r, int grey) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x - cx, y - cy) <= r) p.at(x, y) = Rgb(grey, grey, grey);
    return p;
}

void Put(std::map<int32_t, Picture>& g, int32_t id, Picture p) { g.try_emplace(id, std::move(p)); }

}  // namespace

std::string ProfessionFileText() {
    return "# professions of the synthetic install\n"
           "Begin\n"
           "\tName\tWarrior\n"
           "\tTrueName\t\"warrior\"\n"
           "\tDesc\t1\n"
           "\tTopLevel\ttrue\n"
           "\tGump\t5591\n"
           "\tNameId\t1075102\n"
           "\tDescId\t1075103\n"
           "\tSkill\tTactics\t50\n"
           "\tSkill\tSwordsmanship\t30\n"
           "\tSkill\tHealing\t20\n"
           "\tStat\tStr\t45\n"
           "\tStat\tDex\t25\n"
           "\tStat\tInt\t10\n"
           "End\n"
           "Begin\n"
           "\tName\tMage\n"
           "\tTrueName\t\"mage\"\n"
           "\tDesc\t2\n"
           "\tTopLevel\ttrue\n"
           "\tGump\t5593\n"
           "\tNameId\t1075104\n"
           "\tDescId\t1075105\n"
           "\tSkill\tMagery\t50\n"
           "\tSkill\tMeditation\t30\n"
           "\tSkill\tEvaluateIntelligence\t20\n"
           "\tStat\tStr\t25\n"
           "\tStat\tDex\t10\n"
           "\tStat\tInt\t45\n"
           "End\n"
           "Begin\n"
           "\tName\tCrafters\n"
           "\tType\tCategory\n"
           "\tTopLevel\ttrue\n"
           "\tDesc\t3\n"
           "\tGump\t5595\n"
           "\tNameId\t1075106\n"
           "\tDescId\t1075107\n"
           "\tChildren\tSmith, Tailor\n"
           "End\n"
           "Begin\n"
           "\tName\tSmith\n"
           "\tDesc\t6\n"
           "\tGump\t5591\n"
           "\tNameId\t1075112\n"
           "\tDescId\t1075113\n"
           "\tSkill\tBlacksmith\t50\n"
           "\tSkill\tMining\t30\n"
           "\tSkill\tArmsLore\t20\n"
           "\tStat\tStr\t60\n"
           "\tStat\tDex\t10\n"
           "\tStat\tInt\t10\n"
           "End\n"
           "Begin\n"
           "\tName\tTailor\n"
           "\tDesc\t7\n"
           "\tGump\t5593\n"
           "\tNameId\t1075114\n"
           "\tDescId\t1075115\n"
           "\tSkill\tTailoring\t50\n"
           "\tSkill\tCooking\t30\n"
           "\tSkill\tAnimalLore\t20\n"
           "\tStat\tStr\t30\n"
           "\tStat\tDex\t30\n"
           "\tStat\tInt\t20\n"
           "End\n";
}

bool WriteProfessionFile(const std::string& folder) {
    const std::string text = ProfessionFileText();
    return WriteFile(folder + "/prof.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<LanguageSectionData> CreationSections() {
    LanguageSectionData professions;
    professions.name = "professn";
    professions.strings = {u"Advanced"};
    LanguageSectionData cities;
    cities.name = "citytext";
    cities.strings = {u"Choose the town where your story begins.", u".END"};
    static const char16_t* const kTowns[9] = {
        u"Harrowmoor lies among the northern fens.",    u"Lakeshire keeps the town square by the water.",
        u"Brightwater is a harbour of traders.",        u"Thornhold guards the mountain pass.",
        u"Saltmere boils salt from the sea.",           u"Emberfall sits on an old burned hill.",
        u"Duskvale is the last town before the wilds.", u"Greywick is a village of weavers.",
        u"Oakhollow hides in the deep wood.",
    };
    for (const char16_t* t : kTowns) {
        cities.strings.push_back(t);
        cities.strings.push_back(u"Newcomers are welcome there.");
        cities.strings.push_back(u".END");
    }
    return {professions, cities};
}

void AddCreationClilocs(std::vector<ClilocRow>& rows) {
    rows.push_back({1061225, "Choose a profession, or choose Advanced to set your skills yourself."});
    rows.push_back({1061226, "Advanced: set your stats and pick three skills of your own."});
    rows.push_back({1062042, "That profession needs a newer edition of the game."});
    static const char* const kTexts[][2] = {
        {"Warrior", "A fighter with sword and bandage."},  // id 1
        {"Mage", "A caster of spells."},                   // id 2
        {"Crafters", "Makers of things."},                 // id 3
        {"", ""},
        {"", ""},
        {"Smith", "Works metal at the forge."},  // id 6
        {"Tailor", "Sews cloth and leather."},   // id 7
    };
    for (int32_t id = 1; id <= 7; ++id) {
        if (kTexts[id - 1][0][0] == 0) continue;
        rows.push_back({kProfessionNameBase + 2 * id, kTexts[id - 1][0]});
        rows.push_back({kProfessionNameBase + 2 * id + 1, kTexts[id - 1][1]});
    }
}

void AddCreationGumpPictures(std::map<int32_t, Picture>& g) {
    // Slider: left end, three middle pieces, right end; and its thumb. The profession screen
    // puts each stat slider ten rows below its label's top, the row where the label's
    // descenders end, so every part starts with blank rows: the thumb shows from its fourth
    // row, with the track centred on it. The options window's bar row, 21 rows tall, still
    // holds them.
    Put(g, 213, Margined(Solid(10, 12, Rgb(10, 10, 12)), kSliderTrackTop, kSliderHeight));
    Put(g, 214, Margined(Solid(22, 12, Rgb(12, 12, 14)), kSliderTrackTop, kSliderHeight));
    Put(g, 215, Margined(Solid(10, 12, Rgb(10, 10, 12)), kSliderTrackTop, kSliderHeight));
    Put(g, 216, Margined(Solid(12, 16, Rgb(24, 20, 8)), kSliderThumbTop, kSliderHeight));
    // The advanced choice and the profession pictures (each with its pressed look).
    Put(g, 5504, Solid(56, 56, Rgb(8, 14, 22)));
    Put(g, 5506, Solid(56, 56, Rgb(5, 10, 16)));
    for (int32_t art : {5591, 5593, 5595}) {
        Put(g, art, Solid(56, 56, Rgb(20, 12, 6)));
        Put(g, art + 1, Solid(56, 56, Rgb(14, 8, 4)));
    }
    // The character list's New button, which opens these screens (normal, hover, pressed).
    Put(g, 5533, Solid(64, 24, Rgb(10, 16, 10)));
    Put(g, 5534, Solid(64, 24, Rgb(14, 22, 14)));
    Put(g, 5535, Solid(64, 24, Rgb(6, 12, 6)));
    // Its Delete button beside it (normal, hover, pressed).
    Put(g, 5530, Solid(64, 24, Rgb(18, 8, 8)));
    Put(g, 5531, Solid(64, 24, Rgb(24, 11, 11)));
    Put(g, 5532, Solid(64, 24, Rgb(12, 5, 5)));
    // Ornaments of the profession screen.
    Put(g, 5545, Solid(24, 24, Rgb(18, 16, 10)));
    Put(g, 5546, Solid(40, 40, Rgb(22, 18, 10)));
    // The appearance screen: its ornaments, the body, the clothes, hair and beards.
    Put(g, 1800, Solid(160, 300, Rgb(6, 6, 8)));
    Put(g, 1801, Solid(80, 12, Rgb(18, 16, 10)));
    Put(g, 1802, Solid(6, 30, Rgb(18, 16, 10)));
    Put(g, 1803, Solid(216, 6, Rgb(18, 16, 10)));
    Put(g, 1804, Solid(6, 30, Rgb(18, 16, 10)));
    Put(g, 1805, Solid(40, 24, Rgb(24, 10, 14)));
    Put(g, 1806, Solid(40, 24, Rgb(28, 14, 18)));
    Put(g, 1807, Solid(40, 24, Rgb(18, 6, 10)));
    Put(g, 1808, Solid(40, 24, Rgb(8, 12, 24)));
    Put(g, 1809, Solid(40, 24, Rgb(12, 16, 28)));
    Put(g, 1810, Solid(40, 24, Rgb(5, 8, 18)));
    constexpr int W = 160, H = 300;
    Put(g, 1889, Shape(W, H, 50, 30, 110, 280, 22));  // male body
    Put(g, 1888, Shape(W, H, 54, 30, 106, 280, 23));  // female body
    Put(g, 1890, Disc(W, H, 80, 45, 4, 6));           // eyes (never hued)
    Put(g, 1891, Disc(W, H, 80, 45, 4, 7));
    Put(g, 1848, Shape(W, H, 50, 160, 110, 260, 16));  // pants
    Put(g, 1892, Shape(W, H, 48, 160, 112, 240, 17));  // skirt
    Put(g, 1849, Shape(W, H, 46, 70, 114, 160, 18));   // shirts
    Put(g, 1812, Shape(W, H, 48, 70, 112, 160, 19));
    for (int32_t art = 1836; art <= 1847; ++art) Put(g, art, Shape(W, H, 56, 14, 104, 34 + (art % 5) * 4, 14));
    for (int32_t art = 1870; art <= 1880; ++art) Put(g, art, Shape(W, H, 58, 16, 102, 30 + (art % 4) * 4, 14));
    for (int32_t art = 1881; art <= 1887; ++art) Put(g, art, Shape(W, H, 66, 56, 94, 64 + (art % 3) * 4, 12));
    // The 9-piece frame of the preview panels, a rim 4 pixels wide: the left panel's longest
    // label ("Facial Hair Style") ends clear of it, where a rim of 8 ran under its last letter.
    // Its middle, 3604, is the main menu's stone tile (write_control_art.cpp).
    for (int32_t i = 0; i < 9; ++i)
        if (3600 + i != 3604) Put(g, 3600 + i, Solid(kPanelRim, kPanelRim, Rgb(10, 9, 6), false));
    // The city map: the map itself and the two city markers.
    Picture map(380, 380);
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 380; ++x) {
            const bool land = std::hypot(x - 190, y - 190) < 170 + 20 * std::sin(x * 0.05);
            map.at(x, y) = land ? Rgb(8, 14 + (x + y) % 3, 6) : Rgb(3, 6, 14);
        }
    Put(g, 5528, map);
    Put(g, 1209, Disc(10, 10, 5, 5, 4, 20));
    Put(g, 1210, Disc(10, 10, 5, 5, 4, 30));
}

}  // namespace mkdata
