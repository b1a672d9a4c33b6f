/*
 * Classifies body numbers by type and tells which animation file pair, and which index in it, a
 * body uses. Two process-wide arrays indexed by body hold the state: the types, filled from the
 * constant ranges by BodyTypeTable::Init, and the conversions, filled from a text file by
 * LoadBodyConv. Both must be filled before their answers mean much; until then bodies count as
 * unset and ConvertBody leaves them in the first pair. Feature checks are made at query time, so
 * an answer can change without either array being reloaded.
 */
#include "world/body_tables.h"

#include <array>
#include <cstdlib>

#include "core/file_manager.h"
#include "core/qx_report.h"
#include "world/def_lines.h"

namespace {

// Both ends are inclusive, so {24, 24} stands for the single body 24.
struct Range {
    int first;
    int last;
};

// A body in none of these lists, such as 32, stays unset after Init.
constexpr Range kMonsters[] = {
    {1, 4},     {7, 22},    {24, 24},   {26, 26},   {28, 28},   {30, 31},   {33, 33},   {35, 36},
    {38, 51},   {53, 62},   {66, 80},   {82, 87},   {89, 94},   {96, 96},   {101, 104}, {106, 113},
    {123, 126}, {128, 131}, {135, 143}, {146, 149}, {152, 155}, {157, 166}, {168, 168}, {172, 176},
    {180, 182}, {189, 189}, {206, 206}, {215, 215}, {300, 319}, {574, 574}, {746, 749}, {752, 758},
    {763, 790}, {792, 792}, {795, 798}, {804, 808}, {998, 999},
};
constexpr Range kSeaCreatures[] = {{144, 145}, {150, 151}};
constexpr Range kAnimals[] = {
    {5, 6},     {23, 23},   {25, 25},   {27, 27},   {29, 29},   {34, 34},   {37, 37},   {52, 52},
    {63, 65},   {81, 81},   {88, 88},   {97, 100},  {114, 122}, {127, 127}, {132, 134}, {167, 167},
    {170, 171}, {177, 179}, {187, 188}, {190, 195}, {200, 205}, {207, 214}, {216, 221}, {223, 223},
    {225, 226}, {228, 228}, {231, 234}, {237, 238}, {290, 292}, {791, 791}, {793, 794}, {799, 799},
};
constexpr Range kHumans[] = {
    {183, 186}, {400, 403}, {744, 745}, {750, 751}, {987, 988}, {990, 991}, {994, 994},
};
constexpr Range kEquipment[] = {
    {404, 419},   {430, 431},   {434, 435},   {447, 449},   {455, 455},   {465, 466},   {468, 469},   {476, 477},
    {479, 480},   {490, 490},   {492, 492},   {500, 505},   {521, 521},   {523, 523},   {525, 525},   {527, 531},
    {538, 538},   {540, 546},   {548, 550},   {554, 557},   {560, 565},   {576, 582},   {584, 604},   {611, 631},
    {633, 633},   {635, 639},   {643, 646},   {648, 649},   {651, 651},   {653, 672},   {674, 683},   {687, 688},
    {690, 703},   {710, 710},   {712, 713},   {715, 716},   {720, 736},   {740, 740},   {742, 743},   {759, 762},
    {800, 803},   {820, 820},   {824, 828},   {846, 846},   {848, 848},   {900, 906},   {909, 913},   {921, 939},
    {971, 973},   {980, 985},   {992, 993},   {1404, 1419}, {1430, 1431}, {1434, 1435}, {1447, 1449}, {1455, 1455},
    {1465, 1466}, {1468, 1469}, {1476, 1477}, {1479, 1480}, {1490, 1490}, {1492, 1492}, {1521, 1521}, {1523, 1523},
    {1525, 1525}, {1527, 1531}, {1538, 1538}, {1540, 1540}, {1542, 1546}, {1548, 1550}, {1554, 1557}, {1560, 1565},
    {1672, 1672}, {1674, 1688}, {1690, 1703}, {1710, 1710}, {1712, 1713}, {1715, 1716}, {1720, 1736}, {1740, 1740},
    {1742, 1743}, {1759, 1759}, {1761, 1762}, {1900, 1903}, {1909, 1913}, {1921, 1929}, {1971, 1971}, {1973, 1973},
};

// Built on first use, so a query made before Init finds unset entries; a bare static array would
// start out as zeros instead.
std::array<int32_t, BodyTypeTable::kCount>& Types() {
    static std::array<int32_t, BodyTypeTable::kCount> types = [] {
        std::array<int32_t, BodyTypeTable::kCount> t;
        t.fill(kBodyUnset);
        return t;
    }();
    return types;
}

// The raw stored type. Out-of-range bodies read as unset, which spares the callers a bounds check
// of their own.
int32_t Entry(int body) {
    if (body < 0 || body >= BodyTypeTable::kCount) return kBodyUnset;
    return Types()[body];
}

// Writes without a bounds check, so a range added to the lists must end below kCount. If two lists
// overlapped, the later Fill in Init would win.
template <size_t N>
void Fill(const Range (&ranges)[N], int32_t type) {
    for (const Range& r : ranges)
        for (int b = r.first; b <= r.last; ++b) Types()[b] = type;
}

template <size_t N>
bool In(int body, const int (&list)[N]) {
    for (int b : list)
        if (b == body) return true;
    return false;
}

// -1 means the body does not move into that file pair; any other value is its index there.
struct ConvEntry {
    int32_t second = -1;
    int32_t third = -1;
};

std::array<ConvEntry, BodyConv::kCount>& Conv() {
    static std::array<ConvEntry, BodyConv::kCount> conv;
    return conv;
}

// Reads a signed decimal as "%d" would (leading white space, optional sign). Values beyond
// 32 bits are clamped rather than left undefined.
bool ReadInt(std::string_view line, size_t& pos, int32_t& out) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r' || line[pos] == '\n' ||
                                 line[pos] == '\v' || line[pos] == '\f'))
        ++pos;
    bool negative = false;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) {
        negative = line[pos] == '-';
        ++pos;
    }
    size_t digits = 0;
    int64_t value = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
        // Accumulation stops once the value reaches 2^32, which keeps it well inside 64 bits, but
        // the remaining digits are still consumed so the next number starts in the right place.
        // "99999999999" stops growing at 9999999999 and is clamped to INT32_MAX below.
        if (value < (int64_t{1} << 32)) value = value * 10 + (line[pos] - '0');
        ++pos;
        ++digits;
    }
    // A missing number fails and leaves out untouched, though pos may already have passed spaces
    // and a sign.
    if (digits == 0) return false;
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool IsFeatureAvailable(int feature) { return FeatureQuery::Current().Available(feature); }

namespace BodyTypeTable {

// The reset makes a repeated call start afresh, dropping types left from before.
void Init() {
    Reset();
    Fill(kMonsters, kBodyMonster);
    Fill(kSeaCreatures, kBodySeaCreature);
    Fill(kAnimals, kBodyAnimal);
    Fill(kHumans, kBodyHuman);
    Fill(kEquipment, kBodyEquipment);
}

void Reset() { Types().fill(kBodyUnset); }

// Unset and out-of-range bodies are reported as equipment here, while the predicates below test
// the raw entry. For body 32 this returns kBodyEquipment, yet HasAction12(32) is false.
int GetBodyType(int body) {
    const int32_t e = Entry(body);
    return e == kBodyUnset ? kBodyEquipment : e;
}

bool IsHuman(int body) { return Entry(body) == kBodyHuman; }

bool IsAnimal(int body) { return Entry(body) == kBodyAnimal; }

// Bodies 0 to 399 count whatever their stored type, even before Init, so 183 from the human list
// and 144 from the sea creatures are creatures too. From 400 on the table decides: 574 is a
// monster and passes, 400 is human and does not.
bool IsCreature(int body) {
    if (body >= 0 && body < 400) return true;
    const int32_t e = Entry(body);
    return e == kBodyMonster || e == kBodyAnimal;
}

bool HasAction12(int body) {
    static constexpr int kBodies[] = {4, 8, 9, 10, 12, 13, 14, 15, 16, 24, 29, 59, 60, 61, 72, 85, 574};
    const int32_t e = Entry(body);
    return e == kBodyHuman || e == kBodyEquipment || In(body, kBodies);
}

bool IsInSetA(int body) {
    static constexpr int kBodies[] = {5,  6,  23, 25, 27, 29, 34,  37,  52,  63, 64,
                                      65, 81, 88, 97, 98, 99, 100, 127, 133, 134};
    return In(body, kBodies);
}

bool IsInSetB(int body) { return body == 206 || body == 215; }

bool IsInSetC(int body) {
    static constexpr int kBodies[] = {13, 15, 16, 158, 159, 160, 162, 164};
    return In(body, kBodies);
}

bool IsInSetD(int body) {
    static constexpr int kBodies[] = {4,  5,  6,  9,  10,  12,  30,  38,  39,  40,  43,  49,  59, 60,
                                      61, 62, 67, 73, 102, 104, 106, 130, 317, 753, 754, 755, 758};
    // Body 46 is kept out of the list because its membership depends on the server: it belongs
    // only while feature 1 is unavailable.
    if (body == 46) return !IsFeatureAvailable(1);
    return In(body, kBodies);
}

bool IsInSetE(int body) { return body == 782 || body == 806; }

bool IsInSetF(int body) { return body == 8 || body == 66 || body == 129; }

bool IsInSetG(int body) { return body == 22 || body == 68 || body == 69; }

bool IsInSetH(int body) { return body == 574; }

bool IsInSetI(int body) {
    static constexpr int kBodies[] = {12, 46, 49, 59, 60, 61, 62, 103, 104, 106};
    return In(body, kBodies);
}

bool IsInSetJ(int body) { return body == 5; }

}  // namespace BodyTypeTable

namespace BodyConv {

void Clear() { Conv().fill(ConvEntry{}); }

// Adds to the present table without clearing it. When a body appears twice the later line replaces
// the earlier one, and both are counted in the result. Text after the third number is ignored.
int LoadFromText(std::string_view text) {
    int applied = 0;
    deflines::ForEach(text, [&](std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        size_t pos = 0;
        int32_t body = 0, second = 0, third = 0;
        // The three reads share pos and run in order; a line with fewer than three numbers is
        // dropped before anything is stored.
        if (!ReadInt(line, pos, body) || !ReadInt(line, pos, second) || !ReadInt(line, pos, third)) return;
        if (body < 0 || body >= kCount) return;
        Conv()[body] = ConvEntry{second, third};
        ++applied;
    });
    return applied;
}

int32_t SecondIndex(int body) { return body >= 0 && body < kCount ? Conv()[body].second : -1; }

int32_t ThirdIndex(int body) { return body >= 0 && body < kCount ? Conv()[body].third : -1; }

}  // namespace BodyConv

bool LoadBodyConv() {
    // The folder and file name are joined with no separator added between them.
    const std::string path = std::string(FileManager::getHDPath()) + BodyConv::kFileName;
    std::optional<std::string> text = deflines::ReadText(path);
    if (!text) {
        // A failed read leaves the conversions as they were.
        QXReport::warning("LoadBodyConv: cannot open '%s'.\n", path.c_str());
        return false;
    }
    BodyConv::LoadFromText(*text);
    return true;
}

// The second pair takes precedence over the third. With an entry of 5 and 9, feature 1 gives index
// 5 in the second pair; with only feature 2 the result is index 9 in the third. ArtTable::Has
// makes the same tests, so a body converted here gets no substitute from those tables.
ConvertedBody ConvertBody(int body) {
    if (body >= 0 && body < BodyConv::kConvertLimit) {
        // The table first: most bodies (all the worn items) move nowhere, and asking which
        // content the server enabled costs more than the look-up.
        if (const int32_t second = BodyConv::SecondIndex(body); second != -1 && IsFeatureAvailable(1))
            return {AnimFilePair::Second, second};
        if (const int32_t third = BodyConv::ThirdIndex(body); third != -1 && IsFeatureAvailable(2))
            return {AnimFilePair::Third, third};
    }
    // Reached also by negative bodies and those from kConvertLimit up, which keep their own number
    // even if the table has an entry for them.
    return {AnimFilePair::First, body};
}
