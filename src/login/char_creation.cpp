/*
 * Reads the profession list of "prof.txt" into one module-wide vector and holds the rules the
 * creation screens work with. LoadProfessions reads the file once, ParseProfessions turns its
 * Begin/End blocks into entries through ReadKey, and LinkProfessionParents then ties children to
 * their categories by position in that vector, so the list must not be reordered afterwards. The
 * rest is independent of the list: one shared set of request values, the balancing of three
 * sliders, a case-blind Boyer-Moore search, and small lookups for names, cities and slots.
 */
#include "login/char_creation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app.h"
#include "core/file_manager.h"
#include "core/qx_report.h"
#include "gumps/login_lists.h"

namespace {

// The position in this table is the skill index that goes into Profession::Skill (Alchemy 0,
// Magery 25), so the order is fixed. An entry inserted in the middle would shift the index of
// every skill after it.
constexpr const char* kSkillNames[] = {
    "Alchemy",
    "Anatomy",
    "AnimalLore",
    "ItemID",
    "ArmsLore",
    "Parrying",
    "Begging",
    "Blacksmith",
    "Bowcraft",
    "Peacemaking",
    "Camping",
    "Carpentry",
    "Cartography",
    "Cooking",
    "DetectHidden",
    "Enticement",
    "EvaluateIntelligence",
    "Healing",
    "Fishing",
    "ForensicEvaluation",
    "Herding",
    "Hiding",
    "Provocation",
    "Inscription",
    "Lockpicking",
    "Magery",
    "ResistingSpells",
    "Tactics",
    "Snooping",
    "Musicianship",
    "Poisoning",
    "Archery",
    "SpiritSpeak",
    "Stealing",
    "Tailoring",
    "AnimalTaming",
    "TasteIdentification",
    "Tinkering",
    "Tracking",
    "Veterinary",
    "Swordsmanship",
    "MaceFighting",
    "Fencing",
    "Wrestling",
    "Lumberjacking",
    "Mining",
    "Meditation",
    "Stealth",
    "Disarm",
    "Necromancy",
    "Focus",
    "Chivalry",
};
static_assert(std::size(kSkillNames) == 52);

constexpr size_t kMaxLine = 254;
constexpr size_t kMaxProfessions = 256;
// Marks a skill entry that names no real skill. It lies far outside the table's 0..51, so it must
// be tested for before it is used as an index.
constexpr uint16_t kNoSkill = 0xFFFF;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Cuts the next word off `rest`: separators are skipped first, the word runs to the next one.
std::string_view NextWord(std::string_view& rest, std::string_view separators) {
    size_t start = rest.find_first_not_of(separators);
    if (start == std::string_view::npos) {
        // Only separators were left. The empty word is how callers notice the end, since a real
        // word has at least one character.
        rest = {};
        return {};
    }
    size_t end = rest.find_first_of(separators, start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view word = rest.substr(start, end - start);
    // The separator after the word stays in `rest`; the next call skips it.
    rest.remove_prefix(end);
    return word;
}

// A decimal number, clamped into lo..hi; anything that is not a number counts 0.
uint32_t Decimal(std::string_view word, uint32_t lo, uint32_t hi) {
    // 64 bits leave room for the step below: v is at most hi, so v * 10 + 9 cannot overflow even
    // with hi at 0xFFFFFFFF.
    uint64_t v = 0;
    for (char c : word) {
        // Reading stops at the first character that is no digit, so "12abc" gives 12. An empty
        // word leaves 0, which the final clamp still lifts to lo: a stat of "x" with limits 10..60
        // becomes 10, and 75 becomes 60.
        if (c < '0' || c > '9') break;
        v = v * 10 + uint64_t(c - '0');
        if (v > hi) {
            v = hi;
            break;
        }
    }
    return static_cast<uint32_t>(std::clamp<uint64_t>(v, lo, hi));
}

std::string Cut(std::string_view text) { return std::string(text.substr(0, Profession::kTextBytes)); }

constexpr std::string_view kBlank = " \t\r\n";
// With the quote among the separators, a quoted name loses its quotes, but a blank inside them
// still ends it. TrueName is cut at the quotes instead and so keeps its blanks.
constexpr std::string_view kNameSeparators = " \t\r\n\"";
constexpr std::string_view kChildSeparators = " ,.\t\r\n\"";

// Handles one line inside an open block; `rest` is what follows the key. A key that comes twice
// overwrites the earlier value, except Children and Skill, which add to their lists.
void ReadKey(Profession& p, std::string_view key, std::string_view rest, ProfessionFileReport* report) {
    if (EqualNoCase(key, "Name")) {
        p.name = Cut(NextWord(rest, kNameSeparators));
    } else if (EqualNoCase(key, "TrueName")) {
        const size_t open = rest.find('"');
        std::string_view text = open == std::string_view::npos ? std::string_view{} : rest.substr(open + 1);
        const size_t close = text.find('"');
        // Without a closing quote `close` is npos and substr takes all that is left of the line;
        // without an opening one the text is empty.
        p.trueName = Cut(text.substr(0, close));
    } else if (EqualNoCase(key, "Desc")) {
        // The number of "Desc" becomes the profession's id; the description's number has its own
        // key, "DescId".
        p.id = Decimal(NextWord(rest, kBlank), 0, 0xFFFFFFFFu);
    } else if (EqualNoCase(key, "NameId")) {
        p.nameId = Decimal(NextWord(rest, kBlank), 0, 0xFFFFFFFFu);
    } else if (EqualNoCase(key, "DescId")) {
        p.descId = Decimal(NextWord(rest, kBlank), 0, 0xFFFFFFFFu);
    } else if (EqualNoCase(key, "TopLevel")) {
        p.topLevel = EqualNoCase(NextWord(rest, kBlank), "true");
    } else if (EqualNoCase(key, "Gump")) {
        p.buttonArt = Decimal(NextWord(rest, kBlank), 0, 0xFFFF);
    } else if (EqualNoCase(key, "Type")) {
        p.category = EqualNoCase(NextWord(rest, kBlank), "Category");
    } else if (EqualNoCase(key, "Children")) {
        for (std::string_view w = NextWord(rest, kChildSeparators); !w.empty(); w = NextWord(rest, kChildSeparators))
            if (p.children.size() < Profession::kMaxChildren) p.children.push_back(Cut(w));
    } else if (EqualNoCase(key, "Skill")) {
        const std::string_view name = NextWord(rest, kBlank);
        const uint32_t value = Decimal(NextWord(rest, kBlank), 0, 50);
        const int32_t index = ProfessionSkillIndex(name);
        // An unknown skill is noted once by name, yet still takes its place in the list below with
        // index 0xFFFF, so the skills after it keep their positions.
        if (index < 0 && report) {
            const std::string n = Cut(name);
            if (std::find(report->unknownSkills.begin(), report->unknownSkills.end(), n) == report->unknownSkills.end())
                report->unknownSkills.push_back(n);
        }
        if (p.skills.size() < Profession::kMaxSkills)
            p.skills.push_back({index < 0 ? kNoSkill : static_cast<uint16_t>(index), static_cast<uint16_t>(value)});
    } else if (EqualNoCase(key, "Stat")) {
        const std::string_view which = NextWord(rest, kBlank);
        const auto value = static_cast<uint16_t>(Decimal(NextWord(rest, kBlank), 10, 60));
        if (EqualNoCase(which, "Str"))
            p.str = value;
        else if (EqualNoCase(which, "Dex"))
            p.dex = value;
        else if (EqualNoCase(which, "Int"))
            p.intel = value;
    } else if (report) {
        ++report->ignoredLines;
    }
}

std::vector<Profession> g_professions;
// Means that a load was tried, not that it succeeded.
bool g_loaded = false;

}  // namespace

int32_t ProfessionSkillIndex(std::string_view name) {
    for (size_t i = 0; i < std::size(kSkillNames); ++i)
        if (EqualNoCase(name, kSkillNames[i])) return static_cast<int32_t>(i);
    return -1;
}

std::vector<Profession> ParseProfessions(std::string_view text, ProfessionFileReport* report) {
    std::vector<Profession> list;
    Profession current;
    bool open = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // The newline is counted in, so each round removes at least one character and the loop
        // ends even on empty lines.
        size_t take = end == std::string_view::npos ? text.size() : end + 1;
        // Lines are read in pieces of at most 254 characters, as a bounded line reader gives them.
        take = std::min(take, kMaxLine);
        std::string_view line = text.substr(0, take);
        text.remove_prefix(take);
        std::string_view rest = line;
        const std::string_view key = NextWord(rest, kBlank);
        if (key.empty()) continue;
        if (EqualNoCase(key, "Begin")) {
            // A "Begin" inside an open block drops what was gathered so far and starts afresh.
            current = Profession{};
            open = true;
        } else if (EqualNoCase(key, "End")) {
            // An entry enters the list only here, so a block still open at the end of the text is
            // lost. An "End" without a "Begin" adds nothing, nor does any block after the 256th.
            if (open && list.size() < kMaxProfessions) list.push_back(current);
            open = false;
        } else if (open) {
            ReadKey(current, key, rest, report);
        } else if (report) {
            ++report->ignoredLines;
        }
    }
    for (Profession& p : list) {
        // Categories keep their zero stats and whatever skills they have; only real professions
        // are filled up.
        if (p.category) continue;
        // Fewer than three skills: the missing ones stay empty, and "Next" refuses the choice.
        while (p.skills.size() < 3) p.skills.push_back({kNoSkill, 0});
        // Stat lines are already clamped to 10 or more, so this catches the stats that had no line
        // and still hold 0.
        if (p.str < 10) p.str = 10;
        if (p.dex < 10) p.dex = 10;
        if (p.intel < 10) p.intel = 10;
    }
    return list;
}

int32_t FindProfession(const std::vector<Profession>& list, std::string_view name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (EqualNoCase(list[i].name, name)) return static_cast<int32_t>(i);
    return -1;
}

void LinkProfessionParents(std::vector<Profession>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        for (const std::string& child : list[i].children) {
            // When two categories name the same child, the later one in the list wins, because it
            // overwrites the parent.
            const int32_t c = FindProfession(list, child);
            // A category never becomes its own parent, so going up always ends.
            if (c >= 0 && static_cast<size_t>(c) != i) list[static_cast<size_t>(c)].parent = static_cast<int32_t>(i);
        }
    // Break any loop of parents: a profession whose chain comes back to it goes to the top.
    for (size_t i = 0; i < list.size(); ++i) {
        int32_t p = list[i].parent;
        // A chain without a loop reaches -1 in fewer steps than the list has entries, so a p still
        // at 0 or above proves a loop. If entries 0 and 1 are each other's parent, 0 is cut first;
        // 1 then leads to 0 and on to -1, and keeps its parent.
        for (size_t steps = 0; p >= 0 && steps <= list.size(); ++steps) p = list[static_cast<size_t>(p)].parent;
        if (p >= 0) list[i].parent = -1;
    }
}

// Gives access to the list as it stands and loads nothing: it is empty before LoadProfessions has
// run.
std::vector<Profession>& ProfessionList() { return g_professions; }

const std::vector<Profession>& LoadProfessions() {
    if (g_loaded) return g_professions;
    // Set before the file is opened, so a missing file is reported once and later calls return the
    // empty list without trying again.
    g_loaded = true;
    FILE* f = FileManager::open("prof.txt", "r");
    if (f == nullptr) {
        QXReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", "ProfessionGump");
        return g_professions;
    }
    std::string text;
    char buffer[4096];
    constexpr size_t kMaxFile = 1 << 20;  // far more than any profession list
    // The size is tested before each append, so the text can pass the limit by less than one
    // buffer.
    for (size_t n; (n = FileManager::read(buffer, 1, sizeof buffer, f)) > 0 && text.size() < kMaxFile;)
        text.append(buffer, n);
    FileManager::close(f);
    ProfessionFileReport report;
    g_professions = ParseProfessions(text, &report);
    for (const std::string& name : report.unknownSkills)
        QXReport::warning("LoadProfessions: prof.txt names the unknown skill '%s'.\n", name.c_str());
    // Parents are positions in g_professions, so linking has to wait until the parsed list is in
    // place.
    LinkProfessionParents(g_professions);
    return g_professions;
}

void UnloadProfessions() {
    // References to entries of the list are invalid from here on; the next LoadProfessions reads
    // the file again.
    g_professions.clear();
    g_loaded = false;
}

CharCreationValuesT& CharCreationValues() {
    static CharCreationValuesT values;
    return values;
}

// ---- slider groups ---------------------------------------------------------------------------

void BalanceSliders(SliderGroupValues& g, int32_t changed) {
    if (changed < 0 || changed > 2) return;
    int32_t* v = g.values;
    v[changed] = std::clamp(v[changed], g.minimum, g.maximum);
    // ia and ib are the two sliders that were not moved: 1 and 2 for slider 0, 0 and 2 for slider
    // 1, 0 and 1 for slider 2.
    const int32_t ia = changed == 0 ? 1 : 0;
    const int32_t ib = changed == 2 ? 1 : 2;
    for (int pass = 0; pass < 2; ++pass) {
        // A positive d is taken from the other two, a negative one is given to them. With total
        // 80, limits 10..60 and values 60, 10, 10, moving the second to 30 makes d 20: halves
        // would give 50 and 0, so the third stays at 10 and the first drops to 40.
        const int32_t d = v[0] + v[1] + v[2] - g.total;
        if (d == 0) break;
        const int32_t A = v[ia], B = v[ib];
        // b takes the odd point, so a + b is exactly d for negative values too: -3 splits into -1
        // and -2.
        const int32_t a = d / 2, b = d - a;
        int32_t nA = A - a, nB = B - b;
        if (nA < g.minimum) {
            nA = g.minimum;
            nB = B - (d - (A - g.minimum));
        } else if (nB < g.minimum) {
            nB = g.minimum;
            nA = A - (d - (B - g.minimum));
        } else if (nA > g.maximum) {
            nA = g.maximum;
            nB = B - (d - (A - g.maximum));
        } else if (nB > g.maximum) {
            nB = g.maximum;
            nA = A - (d - (B - g.maximum));
        }
        v[ia] = std::clamp(nA, g.minimum, g.maximum);
        v[ib] = std::clamp(nB, g.minimum, g.maximum);
    }
    // If the values started within their limits, a difference is left here only when both other
    // sliders stand at a limit. With total 50 and minimum 10, a slider moved from 30 to 45 beside
    // two at 10 makes 65, and 15 comes off it again.
    const int32_t sum = v[0] + v[1] + v[2];
    if (sum < g.total) {
        const int32_t shortfall = g.total - sum;
        for (int32_t i : {ia, ib})
            if (g.maximum - v[i] >= shortfall) {
                v[i] += shortfall;
                break;
            }
    } else if (sum > g.total) {
        // The others are at their minimum: the moved slider gives back what is too much.
        v[changed] = std::max(g.minimum, v[changed] - (sum - g.total));
    }
}

// ---- appearance ------------------------------------------------------------------------------

const HairStyle HairStyleTable[kHairStyles] = {
    {"NONE", 0, 0, 0},
    {"Short", 8251, 1875, 1847},
    {"Long", 8252, 1876, 1842},
    {"Pony Tail", 8253, 1879, 1845},
    {"Mohawk", 8260, 1877, 1843},
    {"Pageboy", 8261, 1871, 1844},
    {"Topknot", 8266, 1874, 1840},
    {"Curly", 8263, 1873, 1839},
    {"Receding", 8264, 1880, 1846},
    {"2 Tails", 8265, 1870, 1836},
    {"Buns", 8262, 1841, 1841},
};

// Entry 0 is the choice of no beard, with graphic and art 0. The array's size comes from the
// header, so a new style needs kFacialHairStyles raised as well.
const FacialHairStyle FacialHairTable[kFacialHairStyles] = {
    {"NONE", 0, 0},
    {"Goatee", 8256, 1881},
    {"Long beard", 8254, 1883},
    {"Short beard", 8255, 1885},
    {"Moustache", 8257, 1884},
    {"Short beard/moustache", 8267, 1886},
    {"Long beard/moustache", 8268, 1882},
    {"Vandyke", 8269, 1887},
};

int32_t FindSubstringNoCase(std::string_view pattern, std::string_view text) {
    // The casts to unsigned char matter twice: tolower is undefined for negative values, and the
    // result serves as an index into `bad`.
    const auto lower = [](char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); };
    const int64_t m = static_cast<int64_t>(pattern.size()), n = static_cast<int64_t>(text.size());
    if (m == 0) return 0;
    if (m > n) return -1;
    std::vector<unsigned char> p(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) p[i] = lower(pattern[i]);
    // Bad-character rule: the distance from a byte's last place in the pattern to its end.
    std::array<int64_t, 256> bad;
    // A byte that is not in the pattern allows a jump of the whole length m. The loop below runs
    // left to right, so a repeated byte keeps its last place.
    bad.fill(m);
    for (int64_t i = 0; i < m; ++i) bad[p[size_t(i)]] = m - 1 - i;
    // Good-suffix rule, indexed by the number of bytes matched from the right.
    std::vector<int64_t> suffix(size_t(m), 0), good(size_t(m), m);
    // suffix[i] is how many bytes ending at i equal the end of the pattern. For "abab" it is 0, 2,
    // 0, 4.
    suffix[size_t(m - 1)] = m;
    for (int64_t i = m - 2; i >= 0; --i) {
        int64_t k = 0;
        while (k <= i && p[size_t(i - k)] == p[size_t(m - 1 - k)]) ++k;
        suffix[size_t(i)] = k;
    }
    // shift[j] for a mismatch at pattern position j (j = m - 1 - matched).
    std::vector<int64_t> shift(size_t(m), m);
    for (int64_t i = m - 1, j = 0; i >= 0; --i)
        if (suffix[size_t(i)] == i + 1)
            for (; j < m - 1 - i; ++j)
                if (shift[size_t(j)] == m) shift[size_t(j)] = m - 1 - i;
    // Runs after the loop above so that a nearer repeat of the matched end replaces the wider
    // shift; i rises, so the smallest shift is written last. "abab" ends with shift 2, 2, 4, 1.
    for (int64_t i = 0; i <= m - 2; ++i) shift[size_t(m - 1 - suffix[size_t(i)])] = m - 1 - i;
    for (int64_t l = 0; l < m; ++l) good[size_t(l)] = shift[size_t(m - 1 - l)];
    // With nothing matched, this rule only promises one step; the bad-character rule supplies the
    // longer jumps.
    good[0] = 1;
    // a is the text position under the pattern's last byte; comparison runs leftwards from there.
    int64_t a = m - 1;
    while (a < n) {
        int64_t l = 0;
        while (l < m && lower(text[size_t(a - l)]) == p[size_t(m - 1 - l)]) ++l;
        if (l == m) return static_cast<int32_t>(a - (m - 1));
        // The bad-character jump can be zero or negative once l bytes have matched, while `good`
        // is at least 1, so a always moves forward.
        a = std::max(a + bad[lower(text[size_t(a - l)])] - l, a + good[size_t(l)]);
    }
    return -1;
}

const char* CheckCharacterName(const char* name) {
    // Length goes first, so that a short name gets its own text; ValidateCharacterName answers 0
    // for a name it accepts.
    if (name == nullptr || std::strlen(name) < kMinimumNameLength) return kNameTooShortText;
    if (CAppCore::ValidateCharacterName(name) != 0) return kUnacceptableNameText;
    return nullptr;
}

// ---- cities ----------------------------------------------------------------------------------

const MapCity MapCityTable[kMapCities] = {
    {"Harrowmoor", 101, 143, 101, 143}, {"Lakeshire", 247, 96, 247, 96},  {"Brightwater", 173, 203, 173, 203},
    {"Thornhold", 335, 160, 395, 160},  {"Saltmere", 200, 307, 200, 307}, {"Emberfall", 335, 252, 335, 252},
    {"Duskvale", 161, 396, 161, 396},   {"Greywick", 99, 247, 99, 247},   {"Oakhollow", 277, 133, 277, 133},
};

bool CityShown(int32_t city, bool advanced) {
    // Checked before `advanced`, so a number outside the table is hidden in either mode.
    if (city < 0 || city >= kMapCities) return false;
    return advanced || (city >= 1 && city <= 4);
}

std::u16string CityTextFromStrings(const std::vector<std::u16string>& strings, int32_t city) {
    if (city < 0) return {};
    const auto isEnd = [](const std::u16string& s) {
        static constexpr char16_t kEnd[] = u".END";
        if (s.size() != 4) return false;
        for (size_t i = 0; i < 4; ++i) {
            char16_t c = s[i];
            if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
            if (c != kEnd[i]) return false;
        }
        return true;
    };
    size_t i = 0;
    // Passes city + 1 end marks and stops just after the last, so the strings before the first
    // mark belong to no city. From "intro", ".END", "A", "B", ".end", "C", city 0 gets A and B,
    // and city 1 gets C although no mark closes it.
    for (int32_t passed = 0; passed < city + 1; ++i) {
        if (i >= strings.size()) return {};
        if (isEnd(strings[i])) ++passed;
    }
    // Nothing after the mark, or two marks in a row: the city has no text.
    if (i >= strings.size() || isEnd(strings[i])) return {};
    std::u16string out = strings[i++];
    for (; i < strings.size() && !isEnd(strings[i]); ++i) out += u"\n\n" + strings[i];
    return out;
}

uint8_t StartingCityByte(int32_t selected) {
    // No selection counts as the first city in the list.
    if (selected < 0) selected = 0;
    const StartingCityValues& list = StartingCityList();
    if (static_cast<size_t>(selected) >= list.cities.size()) return 0xFF;
    return list.cities[static_cast<size_t>(selected)].index;
}

int32_t LowestFreeSlot(const std::vector<int32_t>& takenSlots) {
    // With slots 0, 1 and 3 taken the result is 2. When all five are taken it is 0, the same as
    // for an empty list, so the caller has to check for a full list itself.
    for (int32_t slot = 0; slot < 5; ++slot)
        if (std::find(takenSlots.begin(), takenSlots.end(), slot) == takenSlots.end()) return slot;
    return 0;
}
