// The rules behind the character creation screens: reading the profession list, keeping slider
// groups at their totals, the name checks, the free slot, the city texts and the case-blind
// search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login/char_creation.h"
#include "gumps/login_lists.h"
#include "mkdata/creation_data.h"

namespace {

TEST(ProfessionFile, ReadsTheInstallsProfessionsWithTheirFields) {
    ProfessionFileReport report;
    std::vector<Profession> list = ParseProfessions(mkdata::ProfessionFileText(), &report);
    // A fatal check, because the lines below index the list up to 4.
    ASSERT_EQ(list.size(), 5u);
    const Profession& warrior = list[0];
    EXPECT_EQ(warrior.name, "Warrior");
    EXPECT_EQ(warrior.trueName, "warrior");
    EXPECT_EQ(warrior.id, 1u);
    EXPECT_TRUE(warrior.topLevel);
    EXPECT_FALSE(warrior.category);
    EXPECT_EQ(warrior.buttonArt, 5591u);
    EXPECT_EQ(warrior.nameId, 1075102u);
    EXPECT_EQ(warrior.descId, 1075103u);
    EXPECT_EQ(warrior.str, 45);
    EXPECT_EQ(warrior.dex, 25);
    EXPECT_EQ(warrior.intel, 10);
    ASSERT_EQ(warrior.skills.size(), 3u);
    EXPECT_EQ(warrior.skills[0].index, 27);  // Tactics
    EXPECT_EQ(warrior.skills[0].value, 50);
    EXPECT_EQ(warrior.skills[1].index, 40);  // Swordsmanship
    EXPECT_EQ(warrior.skills[2].index, 17);  // Healing
    const Profession& crafters = list[2];
    EXPECT_TRUE(crafters.category);
    EXPECT_EQ(crafters.children, (std::vector<std::string>{"Smith", "Tailor"}));
    EXPECT_TRUE(report.unknownSkills.empty());

    // Parents are a second step after parsing, since a category names its children as text. Each
    // parent is an index into this same list, -1 for none, so reordering the list afterwards would
    // make the links wrong.
    LinkProfessionParents(list);
    EXPECT_EQ(list[3].parent, 2);
    EXPECT_EQ(list[4].parent, 2);
    EXPECT_EQ(list[0].parent, -1);
}

// Keywords count only as the first word of a line, and there in any case: END closes the second
// block. The line starting with Name2 is a different key and must not replace the name Legend.
TEST(ProfessionFile, OnlyTheFirstWordOpensOrClosesABlock) {
    // A name that holds "End" or "Begin" ends nothing.
    const char* text =
        "Begin\n Name Legend\n Desc 9\n Skill Magery 30\n Name2 Beginner\nEnd\n"
        "Begin\n Name Second\nEND\n";
    std::vector<Profession> list = ParseProfessions(text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Legend");
    EXPECT_EQ(list[0].id, 9u);
    EXPECT_EQ(list[1].name, "Second");
}

// Each bad value is pulled to the nearest limit and the block is kept: Str 250 becomes 60, dex 1
// becomes 10, the skill value 900 becomes 50 and the 14-digit Desc ends at the largest 32-bit
// number. The stray line and the End before the first Begin are passed over.
TEST(ProfessionFile, UntrustedValuesAreBoundedAndShortListsPadded) {
    ProfessionFileReport report;
    const std::string longName(400, 'x');
    const std::string text = "stray line outside a block\nEnd\nBegin\n Name " + longName +
                             "\n Desc 99999999999999\n Stat Str 250\n Stat dex 1\n Skill Magery 900\n"
                             " Skill Flying 20\n Skill flying 20\n Children a,b.c \"d\"\nEnd\n";
    std::vector<Profession> list = ParseProfessions(text, &report);
    ASSERT_EQ(list.size(), 1u);
    const Profession& p = list[0];
    EXPECT_LE(p.name.size(), Profession::kTextBytes);
    EXPECT_EQ(p.id, 0xFFFFFFFFu);
    EXPECT_EQ(p.str, 60);
    EXPECT_EQ(p.dex, 10);
    EXPECT_EQ(p.intel, 10);  // never read: raised to the minimum
    ASSERT_EQ(p.skills.size(), 3u);
    EXPECT_EQ(p.skills[0].value, 50);
    // A skill name that is not known leaves 0xFFFF as the index, so users of the list must check
    // for it before looking a skill up.
    EXPECT_EQ(p.skills[1].index, 0xFFFF);
    EXPECT_EQ(p.skills[2].index, 0xFFFF);
    // The report keeps each spelling as it was written, so the two differ only in case and both
    // appear.
    EXPECT_EQ(report.unknownSkills, (std::vector<std::string>{"Flying", "flying"}));
    // Commas, dots, blanks and quotes all separate the names of children.
    EXPECT_EQ(p.children, (std::vector<std::string>{"a", "b", "c", "d"}));
    // A block left open at the end of the file is not a profession.
    EXPECT_TRUE(ParseProfessions("Begin\n Name Open\n").empty());
}

// A and B name each other as children and C names itself. Followed upwards, such links would never
// end.
TEST(ProfessionFile, ParentLoopsAreBroken) {
    std::vector<Profession> list = ParseProfessions(
        "Begin\nName A\nType Category\nChildren B\nEnd\nBegin\nName B\nType Category\nChildren A\nEnd\n"
        "Begin\nName C\nType Category\nChildren C\nEnd\n");
    LinkProfessionParents(list);
    for (const Profession& p : list) {
        int32_t at = p.parent;
        for (size_t steps = 0; at >= 0; ++steps) {
            // A path without a loop cannot visit more entries than the list has, so reaching that
            // many steps proves a loop. The check is fatal, as the walk would otherwise go on
            // forever.
            ASSERT_LT(steps, list.size());
            at = list[size_t(at)].parent;
        }
    }
    EXPECT_EQ(list[2].parent, -1);
}

TEST(ProfessionFile, SkillNamesAreCaseBlind) {
    EXPECT_EQ(ProfessionSkillIndex("alchemy"), 0);
    EXPECT_EQ(ProfessionSkillIndex("CHIVALRY"), 51);
    // Only a whole name matches; an unknown or empty one gives -1, which must not be used as an
    // index.
    EXPECT_EQ(ProfessionSkillIndex("Magic"), -1);
    EXPECT_EQ(ProfessionSkillIndex(""), -1);
}

// One move of a slider: the values just after the move, which may miss the total, the slider that
// was moved, and the values expected once the other two have made up the difference.
struct BalanceCase {
    const char* what;
    int32_t total, minimum, maximum;
    int32_t before[3];
    int32_t changed;
    int32_t after[3];
};

TEST(SliderGroups, TheOthersMakeUpTheTotal) {
    // The difference is split between the two other sliders, and what one cannot take goes to the
    // other. With 10, 10, 10 and a total of 80, 50 are missing, so each gets 25. With 60, 15, 25
    // there are 20 too many: 10 each would put the second at 5, so it stops at 10 and the third
    // gives 15. With 33, 30, 40 the excess is 3: the first gives 1, the third 2.
    const BalanceCase cases[] = {
        {"stat 60 to 10, the others share", 80, 10, 60, {10, 10, 10}, 0, {10, 35, 35}},
        {"skill 10 to 0 with 50 and 40", 100, 0, 50, {0, 50, 40}, 0, {0, 50, 50}},
        {"stat raised: the others give half each", 80, 10, 60, {40, 20, 20}, 0, {40, 20, 20}},
        {"stat raised past what one can give", 80, 10, 60, {60, 15, 25}, 0, {60, 10, 10}},
        {"middle slider moved", 80, 10, 60, {30, 40, 30}, 1, {20, 40, 20}},
        {"last skill raised to 50", 100, 0, 50, {50, 50, 50}, 2, {25, 25, 50}},
        {"odd difference: the second gives more", 100, 0, 50, {33, 30, 40}, 1, {32, 30, 38}},
    };
    for (const BalanceCase& c : cases) {
        SliderGroupValues g{c.total, c.minimum, c.maximum, {c.before[0], c.before[1], c.before[2]}};
        BalanceSliders(g, c.changed);
        // The sum is checked apart from the single values, so a wrong expectation in the table
        // cannot hide a broken total.
        EXPECT_EQ(g.values[0] + g.values[1] + g.values[2], c.total) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g.values[i], c.after[i]) << c.what << " slider " << i;
            EXPECT_GE(g.values[i], c.minimum) << c.what;
            EXPECT_LE(g.values[i], c.maximum) << c.what;
        }
    }
}

TEST(SliderGroups, EveryPositionKeepsTheTotal) {
    // The positions run past both maxima, 60 and 50, and below the stat minimum of 10. A stat of
    // 70 cannot stand, since the other two need at least 20 of the 80, so the moved slider itself
    // has to give way.
    for (int32_t changed = 0; changed < 3; ++changed)
        for (int32_t v = 0; v <= 70; ++v) {
            SliderGroupValues stats{80, 10, 60, {60, 10, 10}};
            stats.values[changed] = v;
            BalanceSliders(stats, changed);
            EXPECT_EQ(stats.values[0] + stats.values[1] + stats.values[2], 80) << changed << " " << v;
            SliderGroupValues skills{100, 0, 50, {50, 50, 0}};
            skills.values[changed] = v;
            BalanceSliders(skills, changed);
            EXPECT_EQ(skills.values[0] + skills.values[1] + skills.values[2], 100) << changed << " " << v;
        }
}

TEST(CaseBlindSearch, FindsTheFirstOccurrence) {
    struct Case {
        const char* pattern;
        const char* text;
        int32_t at;
    };
    // The long text is 300 b, then 150 a, then a c. The pattern is found at 300; with a d added it
    // matches 150 characters and fails on the last.
    const std::string longPattern(150, 'a');
    const std::string longText = std::string(300, 'b') + longPattern + "c";
    // Several cases are partial matches that must be resumed properly. In abcabcabd the pattern
    // abcabd fails at its sixth letter, and the match starts at 3, inside what was already
    // compared. An empty pattern is found at 0, while an empty text holds no x.
    const Case cases[] = {
        {"lord", "Lordship", 0},
        {"GM", "Agma", 1},
        {"aba", "bbbbabab", 4},
        {"toolong", "short", -1},
        {"", "anything", 0},
        {"x", "", -1},
        {"abcabd", "abcabcabd", 3},
        {"NAME", "my name is", 3},
        {"aa", "aaaa", 0},
        {"ab", "ba", -1},
        {"anpanman", "xxanpanmananpanman", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSubstringNoCase(c.pattern, c.text), c.at) << c.pattern << " in " << c.text;
    // Patterns of any length.
    EXPECT_EQ(FindSubstringNoCase(longPattern, longText), 300);
    EXPECT_EQ(FindSubstringNoCase(longPattern + "d", longText), -1);
}

// Compares the search with std::string::find on lowered copies. Two letters in both cases and
// short strings make hits, near misses and overlaps frequent.
TEST(CaseBlindSearch, AgreesWithAPlainSearch) {
    const std::string alphabet = "abAB";
    // A fixed seed gives the same 2000 pairs in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string p, t;
        // The length is drawn once, before the letters: 1 to 4 for the pattern, 0 to 11 for the
        // text, so texts shorter than the pattern occur too.
        for (uint32_t i = 0, n = 1 + next() % 4; i < n; ++i) p.push_back(alphabet[next() % 4]);
        for (uint32_t i = 0, n = next() % 12; i < n; ++i) t.push_back(alphabet[next() % 4]);
        std::string lp = p, lt = t;
        for (char& c : lp) c = char(std::tolower(c));
        for (char& c : lt) c = char(std::tolower(c));
        const size_t at = lt.find(lp);
        EXPECT_EQ(FindSubstringNoCase(p, t), at == std::string::npos ? -1 : int32_t(at)) << p << " in " << t;
    }
}

TEST(NameChecks, ShortAndRefusedNames) {
    struct Case {
        const char* name;
        const char* refusal;
    };
    // A null refusal means the name is accepted. The length is judged before the characters: two
    // blanks are long enough and are refused for what they hold, while a single letter is only too
    // short.
    const Case cases[] = {
        {"", kNameTooShortText}, {"A", kNameTooShortText},         {"Al", nullptr},
        {"Wren", nullptr},       {"Wren2", kUnacceptableNameText}, {"  ", kUnacceptableNameText},
    };
    for (const Case& c : cases) {
        const char* got = CheckCharacterName(c.name);
        if (c.refusal == nullptr)
            EXPECT_EQ(got, nullptr) << c.name;
        else
            EXPECT_STREQ(got, c.refusal) << c.name;
    }
    // A null pointer is answered like an empty name.
    EXPECT_STREQ(CheckCharacterName(nullptr), kNameTooShortText);
}

TEST(CreationSlots, TheLowestFreeSlot) {
    struct Case {
        std::vector<int32_t> taken;
        int32_t slot;
    };
    // The taken slots may come in any order and hold values that play no part: with -1 and 7
    // taken, slot 0 is still free. Without a gap the answer is the next number, 4 after 0 to 3.
    const Case cases[] = {
        {{}, 0}, {{0, 1, 3}, 2}, {{1}, 0}, {{0, 1, 2, 3}, 4}, {{4, 3, 2, 1}, 0}, {{-1, 7}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LowestFreeSlot(c.taken), c.slot);
}

TEST(CreationCities, DescriptionBlocks) {
    // The marker lines separate the texts, in either case. What stands before the first marker
    // belongs to no city, and the last text needs no marker behind it.
    const std::vector<std::u16string> strings = {u"intro", u".END", u"A", u".end", u"B1", u"B2", u".END", u"C"};
    EXPECT_EQ(CityTextFromStrings(strings, 0), u"A");
    // The lines of one city are joined with an empty line between them.
    EXPECT_EQ(CityTextFromStrings(strings, 1), u"B1\n\nB2");
    EXPECT_EQ(CityTextFromStrings(strings, 2), u"C");
    EXPECT_EQ(CityTextFromStrings(strings, 3), u"");
    EXPECT_EQ(CityTextFromStrings(strings, -1), u"");
    EXPECT_EQ(CityTextFromStrings({}, 0), u"");
}

TEST(CreationCities, ShownCitiesAndTheStartingCityByte) {
    for (int32_t i = 0; i < kMapCities; ++i) {
        EXPECT_TRUE(CityShown(i, true));
        EXPECT_EQ(CityShown(i, false), i >= 1 && i <= 4) << i;
    }
    // An index past the map's cities stays hidden even when the flag asks for all of them.
    EXPECT_FALSE(CityShown(9, true));
    // The list is shared by the whole program, so it is emptied before the test relies on it and
    // again at the end, to keep the two cities away from other tests.
    ResetLoginLists();
    EXPECT_EQ(StartingCityByte(2), 0xFF);  // no list from the server
    StartingCityList().cities = {{"A: a", 7}, {"B: b", 3}};
    EXPECT_EQ(StartingCityByte(1), 3);
    // A negative choice falls back to the first city of the list, here byte 7, while an index past
    // the end gives 0xFF, the same as an empty list.
    EXPECT_EQ(StartingCityByte(-1), 7);
    EXPECT_EQ(StartingCityByte(5), 0xFF);  // past the list
    ResetLoginLists();
}

TEST(AppearanceTables, HairAndBeards) {
    // Reads the last entry through the count, so a style added to the table without raising
    // kHairStyles, or the other way round, is noticed here.
    EXPECT_STREQ(HairStyleTable[kHairStyles - 1].name, "Buns");
    EXPECT_EQ(HairStyleTable[1].graphic, 8251);
    EXPECT_EQ(HairStyleTable[0].graphic, 0);
    EXPECT_EQ(kMaleHairStyles, 10);
    EXPECT_EQ(FacialHairTable[7].graphic, 8269);
}

}  // namespace
