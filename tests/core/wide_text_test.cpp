/*
 * Runs the char16_t text functions on fixed inputs and compares the results exactly: UTF-8
 * conversion both ways, comparison, case folding, search, number conversion, line breaking and
 * copying. The table tests use non-fatal checks, so one failing row does not hide the rows after
 * it. Decode and Encode wrap the raw buffer calls for the UTF-8 tests and check termination on the
 * way. NaiveFind is the simple search that the real one is measured against on random text. The
 * tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/wide_text.h"

namespace {

using std::u16string;

// Decodes bytes with a large destination and returns the units produced.
u16string Decode(const std::string& bytes) {
    // A byte yields at most one unit, so this size leaves room for the terminator and one spare.
    // The filler is non-zero because a zeroed buffer would hide a missing terminator.
    std::vector<char16_t> out(bytes.size() + 2, 0x5555);
    // The count leaves the terminator out, so n is both the text length and the terminator's
    // index. The input is read as a C string and ends at its first zero byte.
    const int32_t n = Utf8ToWide(out.data(), bytes.c_str(), int32_t(out.size()));
    EXPECT_EQ(out[size_t(n)], 0) << "result must be terminated";
    return u16string(out.data(), size_t(n));
}

std::string Encode(const u16string& text) {
    // A unit takes at most three bytes (0xFFFF becomes EF BF BF), so three per unit plus one for
    // the terminator is enough.
    std::vector<char> out(text.size() * 3 + 1, 'Z');
    // Unlike the decoder's count, this one includes the terminator when it fits, hence the n - 1
    // below.
    const int32_t n = WideToUtf8(out.data(), text.c_str(), int32_t(out.size()));
    EXPECT_GT(n, 0);
    EXPECT_EQ(out[size_t(n - 1)], 0) << "terminator written and counted";
    return std::string(out.data(), size_t(n - 1));
}

// The rows sit on both sides of each change in length: 0x7F takes one byte and 0x80 two, 0x7FF two
// and 0x800 three. For 0xE9, the top bits 00011 go into C3 and the low six bits 101001 into A9.
TEST(WideTextUtf8, EncodesEachFormAtItsBoundary) {
    struct Case {
        char16_t unit;
        std::string bytes;
    } cases[] = {
        {0x41, "\x41"},      {0x7F, "\x7F"},          {0x80, "\xC2\x80"},       {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.unit));
        EXPECT_EQ(Encode(u16string(1, c.unit)), c.bytes);
        EXPECT_EQ(Decode(c.bytes), u16string(1, c.unit));
    }
}

TEST(WideTextUtf8, EveryCodeUnitRoundTrips) {
    // Lone surrogates included: the wide text has no pairs, every unit is a character.
    u16string all;
    // Starts at 1 because a zero unit would end the text early in Encode. The counter is wider
    // than 16 bits so that it can pass 0xFFFF and end the loop.
    for (uint32_t u = 1; u <= 0xFFFF; ++u) all.push_back(char16_t(u));
    EXPECT_EQ(Decode(Encode(all)), all);
}

TEST(WideTextUtf8, EncodingStopsBeforeAFormThatDoesNotFit) {
    // The filler shows which bytes were left untouched, so a stray terminator becomes visible.
    char out[8] = {'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
    // Two bytes of room for the one-character text 0xE9: the form fits, the terminator not.
    EXPECT_EQ(WideToUtf8(out, u"\u00e9", 2), 2);
    // The third byte is still 'Z': with no room left, the terminator is dropped and not counted,
    // so the result is 2 and not 3.
    EXPECT_EQ(std::string(out, 3), "\xC3\xA9Z");
    // One byte of room left for a two-byte form: stop before it.
    EXPECT_EQ(WideToUtf8(out, u"a\u00e9", 2), 1);
    // A three-byte form is not split: with room for two bytes nothing of it is counted.
    EXPECT_EQ(WideToUtf8(out, u"\u20ac", 2), 0);
    EXPECT_EQ(WideToUtf8(out, u"ab", 0), 0);
}

// A sequence that starts well but is cut short gives one replacement, as E2 82 at the end does. A
// byte that cannot continue its lead is looked at again by itself, so E0 80 80 gives three and '('
// after E2 survives. A well-formed four-byte form collapses into one replacement, while F4 90 80
// 80, beyond the Unicode range, gives four.
TEST(WideTextUtf8, MalformedInputBecomesReplacementAndNeverReadsPastTheEnd) {
    const char16_t R = 0xFFFD;
    struct Case {
        const char* name;
        std::string bytes;
        u16string expected;
    } cases[] = {
        {"stray continuation",
         "a\x80"
         "b",
         {u'a', R, u'b'}},
        {"overlong two-byte lead", "\xC0\x80x", {R, R, u'x'}},
        {"overlong three-byte", "\xE0\x80\x80", {R, R, R}},
        {"lead cut by the end", "ab\xE2\x82", {u'a', u'b', R}},
        {"lead cut by ascii", "\xE2(z", {R, u'(', u'z'}},
        {"two-byte lead at the end", "\xC3", {R}},
        {"bytes F5-FF", "\xF5\xFF", {R, R}},
        {"four-byte form", "\xF0\x9F\x98\x80!", {R, u'!'}},
        {"four-byte beyond range", "\xF4\x90\x80\x80", {R, R, R, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes), c.expected);
        // The same bytes without a terminator, bounded by their length.
        std::vector<char16_t> out(c.bytes.size() + 1);
        // Takes the destination size before the source, and the source length in bytes; the count
        // again leaves out any terminator.
        const int32_t n = Utf8ToWideBounded(out.data(), int32_t(out.size()), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(u16string(out.data(), size_t(n)), c.expected);
    }
}

TEST(WideTextUtf8, DecodingKeepsWithinTheDestination) {
    // Filled with ones so that the terminators checked below must have been written by the calls.
    char16_t out[4] = {1, 1, 1, 1};
    // Room for three characters and the terminator.
    EXPECT_EQ(Utf8ToWide(out, "abcdef", 4), 3);
    EXPECT_EQ(u16string(out), u"abc");
    EXPECT_EQ(Utf8ToWide(out, "\xE2\x82\xAC", 4), 1);
    EXPECT_EQ(out[0], 0x20AC);
    EXPECT_EQ(out[1], 0);
    // A marker: a destination size of 0 must leave it alone, while a size of 1 has room for just
    // the terminator and overwrites it with 0.
    out[0] = 7;
    EXPECT_EQ(Utf8ToWide(out, "abc", 0), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(Utf8ToWide(out, "abc", 1), 0);
    EXPECT_EQ(out[0], 0);
}

// Results are exactly -1, 0 or 1, not just a sign. The '[' rows fix the direction of folding: '['
// is 0x5B, above 'A' (0x41) but below 'a' (0x61), so ignoring case gives -1 against 'A' only if
// letters fold to lower case.
TEST(WideTextCompare, OnlyAsciiLettersAreCaseBlind) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int cmp;
        int icmp;
    } cases[] = {
        {u"ABC", u"abc", -1, 0}, {u"abc", u"abd", -1, -1},       {u"abc", u"ab", 1, 1},
        {u"", u"", 0, 0},        {u"\u00c4", u"\u00e4", -1, -1}, {u"\uffff", u"a", 1, 1},  // unsigned comparison
        {u"[", u"a", -1, -1},  // '[' sits between 'Z' and 'a'
        {u"[", u"A", 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << WideStrLen(c.a) << "/" << WideStrLen(c.b));
        EXPECT_EQ(WideStrCmp(c.a, c.b), c.cmp);
        EXPECT_EQ(WideStrICmp(c.a, c.b), c.icmp);
        // Swapping the arguments must flip the sign, or sorting with this comparison would be
        // inconsistent.
        EXPECT_EQ(WideStrICmp(c.b, c.a), -c.icmp);
    }
    EXPECT_EQ(WideStrNICmp(u"HELLO world", u"helLO there", 5), 0);
    // The first five units match when case is ignored, and so does the space; the seventh, 'w'
    // against 't', decides.
    EXPECT_EQ(WideStrNICmp(u"HELLO world", u"helLO there", 7), 1);
    EXPECT_EQ(WideStrNICmp(u"x", u"y", 0), 0);
    // A limit beyond both texts is fine, as the comparison ends at the terminators.
    EXPECT_EQ(WideStrNICmp(u"ab", u"AB", 10), 0);
}

// Folding is wider than ASCII. 0xC0 and 0xDD rise by 0x20, and so does 0xD7, though 0xDE stays. In
// the rows from 0x100 to 0x177 the even unit moves to the odd one above it; from 0x179 on the odd
// unit moves to the even one. Several units from 0x80 to 0x9A have single targets, with unlisted
// neighbours such as 0x86 unchanged.
TEST(WideTextFold, FoldTableAndRanges) {
    struct Case {
        char16_t in;
        char16_t out;
    } cases[] = {
        {0x41, 0x61},   {0x5A, 0x7A},   {0x61, 0x61},     {0x40, 0x40},   {0x5B, 0x5B},   {0x80, 0xE7},
        {0x81, 0xFC},   {0x8E, 0xE4},   {0x90, 0xEB},     {0x99, 0xF6},   {0x9A, 0xFC},   {0x86, 0x86},
        {0x9B, 0x9B},   {0xC0, 0xE0},   {0xDD, 0xFD},     {0xDE, 0xDE},   {0xD7, 0xF7},   {0x100, 0x101},
        {0x101, 0x101}, {0x176, 0x177}, {0x177, 0x177},   {0x178, 0x178}, {0x179, 0x17A}, {0x17B, 0x17C},
        {0x17D, 0x17E}, {0x17E, 0x17E}, {0x3042, 0x3042},
    };
    for (const auto& c : cases) EXPECT_EQ(WideCharFold(c.in), c.out) << std::hex << int(c.in);
}

int32_t NaiveFind(const u16string& pattern, const u16string& text) {
    if (pattern.empty()) return 0;
    // Adding on the left keeps the unsigned arithmetic from wrapping when the pattern is longer
    // than the text; the loop then does not run and the result is -1.
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && WideCharFold(pattern[k]) == WideCharFold(text[i + k])) ++k;
        if (k == pattern.size()) return int32_t(i);
    }
    return -1;
}

// The pattern comes first in the call. In "abaabab" the pattern "abab" matches three units at 0,
// fails, and must still be found at 3, so a search that skips too far after a partial match fails
// here. 0x80 matches 0xC7 because both fold to 0xE7.
TEST(WideTextFind, FindsTheFirstFoldedOccurrence) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        int32_t index;
    } cases[] = {
        {u"cbc", u"aabcbc", 3}, {u"ABC", u"xxabcxx", 2},     {u"", u"abc", 0},
        {u"abcd", u"abc", -1},  {u"abc", u"abc", 0},         {u"x", u"abc", -1},
        {u"aa", u"aaaa", 0},    {u"\u0080", u"x\u00c7y", 1}, {u"abab", u"abaabab", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(WideStrFind(c.pattern, c.text), c.index) << WideStrLen(c.pattern);
}

TEST(WideTextFind, PatternsLongerThanAHundredUnitsWork) {
    u16string pattern(150, u'q');
    pattern += u"END";
    u16string text = u"noise " + pattern + u" more";
    EXPECT_EQ(WideStrFind(pattern.c_str(), text.c_str()), 6);
    // Index 100 is unit 94 of the pattern, inside the run of 'q', so the only occurrence is
    // destroyed.
    text[100] = u'x';
    EXPECT_EQ(WideStrFind(pattern.c_str(), text.c_str()), -1);
}

TEST(WideTextFind, AgreesWithAPlainSearchOnRandomText) {
    std::mt19937 rng(1234);
    // Seven units but only three after folding: a, b and 0xE7. So few distinct values make partial
    // and overlapping matches frequent.
    const char16_t alphabet[] = {u'a', u'B', u'b', u'A', 0x80, 0xE7, 0xC7};
    auto randomText = [&](size_t n) {
        u16string s;
        for (size_t i = 0; i < n; ++i) s.push_back(alphabet[rng() % 7]);
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        // Patterns have 1 to 6 units and texts 0 to 39, so empty texts and texts shorter than the
        // pattern occur too. The fixed seed makes a failing round repeatable.
        const u16string pattern = randomText(1 + rng() % 6);
        const u16string text = randomText(rng() % 40);
        ASSERT_EQ(WideStrFind(pattern.c_str(), text.c_str()), NaiveFind(pattern, text)) << "round " << round;
    }
}

// Negative values are written as a sign and a magnitude in any base, so -1 in base 16 is "-1" and
// not "ffffffff". INT32_MIN is listed because its magnitude does not fit an int32_t.
TEST(WideTextNumbers, IntToWideFormatsEveryRange) {
    struct Case {
        int32_t value;
        int32_t base;
        const char16_t* text;
    } cases[] = {
        {0, 10, u"0"},
        {-305, 10, u"-305"},
        {7, 10, u"7"},
        {10, 10, u"10"},
        {999999999, 10, u"999999999"},
        {2147483647, 10, u"2147483647"},
        {INT32_MIN, 10, u"-2147483648"},
        {255, 16, u"ff"},
        {-1, 16, u"-1"},
        {35, 36, u"z"},
        {24, 36, u"o"},
        {5, 2, u"101"},
        {INT32_MIN, 2, u"-10000000000000000000000000000000"},
        {42, 1, u"42"},  // a base out of range counts as 10
    };
    for (const auto& c : cases) {
        // The longest result, INT32_MIN in base 2, needs a sign, 32 digits and a terminator: 34
        // units.
        char16_t out[40];
        IntToWide(c.value, out, c.base);
        EXPECT_EQ(u16string(out), u16string(c.text)) << c.value << " base " << c.base;
    }
}

// Each minus sign flips the result, so "--12" is 12. Text without leading digits gives 0.
TEST(WideTextNumbers, ParsingStopsAtTheFirstOtherUnit) {
    struct Case {
        const char16_t* text;
        int32_t dec;
        int32_t hex;
    } cases[] = {
        {u"--12", 12, 0x12},          {u"+7x9", 7, 7}, {u"-42", -42, -0x42},           {u"", 0, 0},
        {u"1aF", 1, 0x1AF},           {u"zz", 0, 0},   {u"2147483647", 2147483647, 0}, {u"-2147483648", INT32_MIN, 0},
        {u"7fffffff", 7, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToInt(c.text), c.dec) << WideStrLen(c.text);
        // A 0 in the hex column means that the row is not checked as hex; it is not an expected
        // value.
        if (c.hex) {
            EXPECT_EQ(WideHexToInt(c.text), c.hex);
        }
    }
    // An endless digit run wraps quietly instead of overflowing.
    u16string many(200, u'9');
    (void)WideToInt(many.c_str());
    (void)WideHexToInt(many.c_str());
}

// A break needs a space before it or a unit of the ideographic kind on either side, and 0 beside
// such a unit counts as a break. Two directional lists then forbid it: no break after openers such
// as 0x300C, none before closers such as 0x3002. So '!' may not start a line but may end one. A
// space before the break wins even over 0x3002.
TEST(WideTextLineBreak, CanBreakBetween) {
    const char16_t ideo = 0x4E00, ideo2 = 0x6587, hangul = 0xAC01, compat = 0xF900;
    struct Case {
        char16_t before;
        char16_t after;
        bool result;
    } cases[] = {
        {u'a', u'b', false},
        {u' ', u'b', true},
        {u' ', 0x3002, true},
        {ideo, ideo2, true},
        {ideo, u'a', true},
        {u'a', ideo, true},
        {hangul, hangul, true},
        {compat, u'x', true},
        {ideo, 0x3002, false},
        {0x300C, ideo, false},
        {ideo, 0, true},
        {0, ideo, true},
        {0, 0, false},
        {u'(', ideo, false},
        {ideo, u')', false},
        {ideo, 0x309B, false},
        {ideo, 0x309E, false},
        {ideo, 0x309F, true},
        {0xFFE5, ideo, false},
        {ideo, 0xFFE0, false},
        {0x3001, ideo, true},
        {ideo, u'A', true},
        {0x2FFF, u'a', false},
        {0xA000, 0xA000, false},
        // The first and last of each list, and neighbours that are not in them.
        {u'"', ideo, false},
        {0x21, ideo, true},
        {0xFFE6, ideo, true},
        {ideo, u'!', false},
        {ideo, 0x20, true},
        {ideo, 0xFFE1, true},
        {ideo, 0x3005, false},
        {ideo, 0x3006, true},
        {0x3008, ideo, false},
        // Units beside listed ones in the same run of 64, at the ends of such runs, and the
        // last unit of all.
        {ideo, 0xFF3C, true},
        {ideo, 0xFF3E, true},
        {ideo, 0xFF3F, true},
        {ideo, 0xFF40, true},
        {0xFF3B, ideo, false},
        {0xFF3A, ideo, true},
        {0xFF5C, ideo, true},
        {0x3000, 0xFFFF, true},
        {0xFFFF, ideo, true},
        {0x40, ideo, true},
        {ideo, 0x7F, true},
        {ideo, 0x5E, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanBreakBetween(c.before, c.after), c.result) << std::hex << int(c.before) << " " << int(c.after);
}

TEST(WideTextCopies, BoundedCopiesAndConversions) {
    char16_t buf[5] = {u'a', u'b', 0, 0, 0};
    // The size is that of the whole buffer with its terminator, so 5 leaves two units for "xyz"
    // after "ab".
    WideStrNCat(buf, u"xyz", 5);
    EXPECT_EQ(u16string(buf), u"abxy");
    char16_t longOne[6] = {u'a', u'b', u'c', u'd', u'e', 0};
    WideStrNCat(longOne, u"q", 3);  // dst itself is cut to size - 1
    EXPECT_EQ(u16string(longOne), u"ab");

    char16_t out[8];
    // Here the number counts units copied and the terminator comes on top, so 3 writes four units.
    WideStrNCopy(out, u"abcdef", 3);
    EXPECT_EQ(u16string(out), u"abc");
    // A null on either side must simply return.
    WideStrNCopy(nullptr, u"abc", 3);
    WideStrNCopy(out, nullptr, 3);
    NarrowToWideN(out, "\xE9\x41zz", 2);
    EXPECT_EQ(u16string(out), u"\u00e9A");
    NarrowToWide(out, "\xFF");
    EXPECT_EQ(out[0], 0xFF);
    // The signed variant extends the sign, so 0xFF becomes 0xFFFF, where NarrowToWide gives
    // 0x00FF.
    NarrowToWideSigned(out, "\xFF\x41");
    EXPECT_EQ(u16string(out), u"\uffffA");
    WideStrCopy(out, u"ab");
    WideStrCatNarrow(out, "\xE9");
    EXPECT_EQ(u16string(out), u"ab\u00e9");
    WideStrCat(out, u"cd");
    EXPECT_EQ(u16string(out), u"ab\u00e9cd");

    char narrow[8];
    // Keeps the low byte of each unit: 0x0142 becomes 0x42, 'B'. WideToAscii below drops the units
    // outside ASCII instead.
    WideToNarrow(narrow, u"a\u0142\u00e9");
    EXPECT_EQ(std::string(narrow), "aB\xE9");
    WideToAscii(narrow, u"a\u0142\u00e9b");
    EXPECT_EQ(std::string(narrow), "ab");

    char16_t* dup = WideStrDup(u"dup");
    EXPECT_EQ(u16string(dup), u"dup");
    // The copy belongs to the caller and must be released with delete[].
    delete[] dup;
    EXPECT_EQ(WideStrDup(nullptr), nullptr);
    EXPECT_EQ(WideStrLen(nullptr), 0);

    // A negative char maps to its unsigned byte value: -23 + 256 = 233, or 0xE9.
    EXPECT_EQ(CharToWide(-23), 0xE9);
    EXPECT_TRUE(IsWideSpace(u' '));
    EXPECT_FALSE(IsWideSpace(u'\t'));
    EXPECT_TRUE(IsWideDigit(u'9'));
    EXPECT_FALSE(IsWideDigit(u'a'));
    EXPECT_EQ(WideCharToUpper(u'q'), u'Q');
    EXPECT_EQ(WideCharToUpper(0xE9), 0xE9);
}

}  // namespace
