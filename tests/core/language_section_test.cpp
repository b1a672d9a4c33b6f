/*
 * Loads language sections from byte images in memory and checks what the section then returns, or
 * how the load fails. Images come either from the section builder, for well-formed data, or from
 * an IffWriter filled by hand, for data the builder would not produce. The tests separate two
 * kinds of fault: some end in a warning and leave a usable section, others must be fatal. The last
 * two damage a good image systematically to show that sizes in the file are checked before they
 * are followed.
 */
#include "core/language_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fatal_capture.h"
#include "mkdata/write_language.h"
#include "support/report_capture.h"

namespace {

// Gives null strings a visible form, so a comparison with a missing string fails with "<null>" in
// its message.
std::u16string Text(const CWideString* s) {
    return s && s->GetText() ? std::u16string(s->GetText()) : std::u16string(u"<null>");
}

// The common starting point: three strings and none of the optional tables. The code is left at
// the value the data type gives it, which the first test expects to be "enu". Tests add a table by
// filling its field.
mkdata::LanguageSectionData ThreeStrings(int32_t charSize) {
    mkdata::LanguageSectionData d;
    d.name = "test";
    d.charSize = charSize;
    d.strings = {u"zero", u"one", u"two"};
    return d;
}

// The two names serve different ends: "test.enu" is what a fatal report names as the file, and
// "test" is what getFileName() returns.
bool Load(LanguageSection& s, const std::vector<uint8_t>& image) {
    return s.loadFromImage(image.data(), image.size(), "test.enu", "test");
}

TEST(LanguageSection, ReadsInfoAndStringsOfBothCharacterSizes) {
    for (int32_t size : {1, 2}) {
        SCOPED_TRACE(size);
        auto data = ThreeStrings(size);
        data.strings[1] = size == 2 ? u"\u00e9\u20ac" : u"\u00e9t\u00e9";
        data.infoValue1 = 5;
        data.infoValue2 = 6;
        LanguageSection s;
        ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(data)));
        EXPECT_TRUE(s.isLoaded());
        EXPECT_EQ(s.getCode(), "enu");
        EXPECT_EQ(s.getName(), "test");
        EXPECT_EQ(s.getFileName(), "test");
        EXPECT_EQ(s.getCharSize(), size);
        EXPECT_EQ(s.getInfoValue1(), 5);
        EXPECT_EQ(s.getInfoValue2(), 6);
        EXPECT_EQ(s.getStringCount(), 3);
        EXPECT_EQ(Text(s.getStr(0, false)), u"zero");
        EXPECT_EQ(Text(s.getStr(1, false)), data.strings[1]);  // 8-bit bytes widen unsigned
        EXPECT_EQ(Text(s.getStr(2, false)), u"two");
    }
}

// Valid numbers are 0 to 2 here. The second argument of getStr silences the reports and does not
// change the result, which is null for both numbers.
TEST(LanguageSection, OutOfRangeNumbersGiveNullWithOrWithoutReports) {
    LanguageSection s;
    ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(ThreeStrings(2))));
    qxtest::ReportCapture capture;
    EXPECT_EQ(s.getStr(3, true), nullptr);
    EXPECT_EQ(capture.count("LanguageSection::getStr"), 0u);
    EXPECT_EQ(s.getStr(-1, false), nullptr);
    // The quiet call before left the count at 0, so all three matches come from the single request
    // for -1.
    EXPECT_EQ(capture.count("LanguageSection::getStr"), 3u);
    EXPECT_TRUE(capture.contains("given string number (-1) out of range (0-2)"));
    EXPECT_TRUE(capture.contains("LanguageSection::getStr:string number (-1) is NULL !"));
}

TEST(LanguageSection, KeyListsNameStrings) {
    auto data = ThreeStrings(2);
    // Each entry is a string index followed by the keys that lead to it. Keys 10 and 11 both name
    // string 0, key 20 names string 1, and string 2 has no key and cannot be reached by one.
    data.keys = {{0, {10, 11}}, {1, {20}}, {2, {}}};
    LanguageSection s;
    ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(data)));
    EXPECT_TRUE(s.hasKeys());
    EXPECT_EQ(Text(s.getStr(11, false)), u"zero");
    EXPECT_EQ(Text(s.getStr(10, false)), u"zero");
    EXPECT_EQ(Text(s.getStr(20, false)), u"one");
    qxtest::ReportCapture capture;
    EXPECT_EQ(s.getStr(0, false), nullptr);  // numbers go through the keys only
    EXPECT_TRUE(capture.contains("LanguageSection::getStr:string number (0) is NULL !"));
}

// Separates two degrees of damage. A wrong string index costs just that entry, and the other keys
// keep working. A wrong key count makes the rest of the chunk unreadable, so the key table is
// given up and strings are found by plain number again.
TEST(LanguageSection, BadKeyEntriesAreDroppedWithAWarning) {
    {
        auto data = ThreeStrings(2);
        data.keys = {{7, {30}}, {1, {20}}, {-1, {40}}};  // string indexes 7 and -1 do not exist
        LanguageSection s;
        qxtest::ReportCapture capture;
        ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(data)));
        EXPECT_EQ(capture.count("String index out of range in CHUNK TKEY."), 2u);
        EXPECT_EQ(s.getStr(30, true), nullptr);
        EXPECT_EQ(s.getStr(40, true), nullptr);
        EXPECT_EQ(Text(s.getStr(20, true)), u"one");
    }
    {
        auto data = ThreeStrings(2);
        // 1001 keys are really present for string 0, so it is the size of the count itself that
        // gets refused here, not a lack of data.
        data.keys = {{0, std::vector<int32_t>(1001, 5)}, {1, {}}, {2, {}}};
        LanguageSection s;
        qxtest::ReportCapture capture;
        ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(data)));
        EXPECT_TRUE(capture.contains("Bad key count in CHUNK TKEY."));
        EXPECT_FALSE(s.hasKeys());
        EXPECT_EQ(Text(s.getStr(1, true)), u"one");  // plain numbering again
    }
    {
        // A key count that promises more keys than the chunk holds is refused before the
        // list is made.
        mkdata::IffWriter w;
        w.beginForm("DATA");
        w.beginForm("LANG");
        w.beginChunk("INFO");
        w.putString("enu");
        w.putI32(2);
        w.putI32(0);
        w.putString("test");
        w.putI32(0);
        w.putI32(1);
        w.endChunk();
        w.beginChunk("TKEY");
        w.putI32(0);
        // The count promises 900 keys, which would take 3600 bytes, but just one key of four bytes
        // follows.
        w.putI32(900);
        w.putI32(1);
        w.endChunk();
        w.endForm();
        w.endForm();
        LanguageSection s;
        qxtest::ReportCapture capture;
        ASSERT_TRUE(Load(s, w.bytes()));
        EXPECT_TRUE(capture.contains("Bad key count in CHUNK TKEY."));
        EXPECT_FALSE(s.hasKeys());
    }
}

// Each string has a pair of times, its first and its last: string 0 covers 0 to 99 and string 1
// covers 100 to 199. Time 200 lies after both, so the result is null and the index becomes -1.
TEST(LanguageSection, FrameTimesPickTheFirstMatchingString) {
    auto data = ThreeStrings(2);
    data.strings.resize(2);
    data.frameTimes = {0, 99, 100, 199};
    LanguageSection s;
    ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(data)));
    int32_t index = 7;
    EXPECT_EQ(Text(s.getStrForFrame(100, index)), u"one");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Text(s.getStrForFrame(0, index)), u"zero");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(s.getStrForFrame(200, index), nullptr);
    EXPECT_EQ(index, -1);

    LanguageSection plain;
    ASSERT_TRUE(Load(plain, mkdata::BuildLanguageSection(ThreeStrings(2))));
    qxtest::ReportCapture capture;
    // Set to a value other than -1, to prove that the index is also reset when the section has no
    // frame times at all.
    index = 3;
    EXPECT_EQ(plain.getStrForFrame(5, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(capture.contains("LanguageSection::getStrForFrame: no frame timing information"));
}

// The tables are flat lists with a fixed share per string: three colour bytes, one font, two
// coordinates. The colour bytes 1, 2, 3 become 0x010203, the first one on top, and string 2 takes
// its position from the third pair, 30 and 31. Indexes outside the table give 0.
TEST(LanguageSection, ColoursFontsAndPositions) {
    auto data = ThreeStrings(1);
    data.colors = {1, 2, 3, 0, 0, 0, 255, 255, 255};
    data.fonts = {4, 5, 6};
    data.positions = {10, 11, 20, 21, 30, 31};
    LanguageSection s;
    ASSERT_TRUE(Load(s, mkdata::BuildLanguageSection(data)));
    EXPECT_EQ(s.getColor(0), 0x010203u);
    EXPECT_EQ(s.getColor(2), 0xffffffu);
    EXPECT_EQ(s.getFont(1), 5);
    EXPECT_EQ(s.getX(2), 30);
    EXPECT_EQ(s.getY(2), 31);
    EXPECT_EQ(s.getColor(3), 0u);  // outside the table
    EXPECT_EQ(s.getFont(-1), 0);
}

// The TEXT chunk comes after the unknown chunk and the unknown form, so "only" can be read just if
// both were skipped by their exact size. The chunk of three bytes also covers the padding to an
// even size.
TEST(LanguageSection, UnexpectedBlocksAreSkippedWithAWarning) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginChunk("INFO");
    w.putString("enu");
    w.putI32(1);
    w.putI32(0);
    w.putString("test");
    w.putI32(0);
    w.putI32(1);
    w.endChunk();
    w.beginChunk("ODDS");
    w.putBytes({1, 2, 3});
    w.endChunk();
    w.beginForm("MORE");
    w.endForm();
    w.beginChunk("TEXT");
    w.putString("only");
    w.endChunk();
    w.endForm();
    w.endForm();
    LanguageSection s;
    qxtest::ReportCapture capture;
    ASSERT_TRUE(Load(s, w.bytes()));
    EXPECT_EQ(capture.count("Ignoring Unexpected FORM or CHUNK."), 2u);
    EXPECT_EQ(Text(s.getStr(0, false)), u"only");
}

// TEXT chunks holding fewer or more strings than INFO announces.
std::vector<uint8_t> SectionWithText(int32_t charSize, int32_t count, const std::vector<uint8_t>& text) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginChunk("INFO");
    w.putString("enu");
    w.putI32(charSize);
    w.putI32(0);
    w.putString("test");
    w.putI32(0);
    w.putI32(count);
    w.endChunk();
    w.beginChunk("TEXT");
    w.putBytes(text);
    w.endChunk();
    w.endForm();
    w.endForm();
    return w.bytes();
}

TEST(LanguageSection, EightBitTextCountMismatchIsAWarning) {
    {
        LanguageSection s;
        qxtest::ReportCapture capture;
        // Three strings are announced, but the bytes hold "a" and then "bc" without an end mark.
        // The first is kept, and the other two stay null.
        ASSERT_TRUE(Load(s, SectionWithText(1, 3, {'a', 0, 'b', 'c'})));
        EXPECT_TRUE(capture.contains("NOT ENOUGH DATA! Check string count."));
        EXPECT_EQ(Text(s.getStr(0, true)), u"a");
        EXPECT_EQ(s.getStr(1, true), nullptr);  // cut by the chunk's end: not kept
        EXPECT_EQ(s.getStr(2, true), nullptr);
    }
    {
        LanguageSection s;
        qxtest::ReportCapture capture;
        ASSERT_TRUE(Load(s, SectionWithText(1, 1, {'a', 0, 'b', 0})));
        EXPECT_TRUE(capture.contains("TOO MUCH DATA! Check string count."));
        EXPECT_EQ(Text(s.getStr(0, true)), u"a");
    }
}

// The same mismatch that is a warning for 8-bit text must end the load for 16-bit text. The
// characters are stored low byte first, so {'a', 0, 0, 0} is one whole string and {'b', 0} is a
// character without its end mark.
TEST(LanguageSection, SixteenBitTextCountMismatchIsFatal) {
    LanguageSection s;
    EXPECT_TRUE(qxtest::EndsInFatal([&] { Load(s, SectionWithText(2, 2, {'a', 0, 0, 0, 'b', 0})); }));
    EXPECT_NE(qxtest::LastFatalText().find("NOT ENOUGH DATA! Check string count."), std::string::npos);
    EXPECT_TRUE(qxtest::EndsInFatal([&] { Load(s, SectionWithText(2, 1, {'a', 0, 0, 0, 'b', 0, 0, 0})); }));
    EXPECT_NE(qxtest::LastFatalText().find("TOO MUCH DATA! Check string count."), std::string::npos);
}

// Makes a section that has an INFO chunk and no text, since the load is expected to stop at INFO.
// With extra set, four more bytes follow the last field the reader knows.
std::vector<uint8_t> SectionWithInfo(int32_t charSize, int32_t count, bool extra) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginChunk("INFO");
    w.putString("enu");
    w.putI32(charSize);
    w.putI32(0);
    w.putString("test");
    w.putI32(0);
    w.putI32(count);
    if (extra) w.putI32(0);
    w.endChunk();
    w.endForm();
    w.endForm();
    return w.bytes();
}

TEST(LanguageSection, BadInfoIsFatal) {
    struct Case {
        int32_t charSize, count;
        bool extra;
        const char* expected;
    };
    // The last row asks for 2147483647 strings from a tiny file. The count has to be compared with
    // the file's size, because trusting it would mean making room for that many strings.
    const Case cases[] = {
        {3, 1, false, "Illegal character size."},
        {1, 0, false, "stringCount <= 0."},
        {1, -5, false, "stringCount <= 0."},
        {1, 1, true, "Extra data in CHUNK INFO."},
        {1, 0x7fffffff, false, "stringCount larger than the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        LanguageSection s;
        EXPECT_TRUE(qxtest::EndsInFatal([&] { Load(s, SectionWithInfo(c.charSize, c.count, c.extra)); }));
        EXPECT_NE(qxtest::LastFatalText().find(c.expected), std::string::npos) << qxtest::LastFatalText();
        // The report must name the file and the block path, as this is how a damaged data file is
        // found.
        EXPECT_NE(qxtest::LastFatalText().find("File:test.enu, Path:/DATA/LANG"), std::string::npos);
    }
}

// With three strings the font table needs exactly three entries. Two make the reader hit the end
// of the chunk, and four leave one entry over; both are fatal, unlike a count mismatch in 8-bit
// text.
TEST(LanguageSection, ShortOrLongPerStringChunksAreFatal) {
    for (size_t n : {size_t{2}, size_t{4}}) {
        auto data = ThreeStrings(2);
        data.fonts.assign(n, 1);
        LanguageSection s;
        EXPECT_TRUE(qxtest::EndsInFatal([&] { Load(s, mkdata::BuildLanguageSection(data)); }));
        EXPECT_NE(qxtest::LastFatalText().find(n == 2 ? "At end of CHUNK" : "extra data in CHUNK"), std::string::npos);
    }
}

TEST(LanguageSection, EveryTruncationOfAGoodFileFailsCleanly) {
    auto data = ThreeStrings(2);
    data.colors = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    data.frameTimes = {0, 1, 2, 3, 4, 5};
    data.keys = {{0, {1}}, {1, {2, 3}}, {2, {4}}};
    const auto full = mkdata::BuildLanguageSection(data);
    for (size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        // A copy of exactly the cut length, so a read past the cut leaves the vector's data and
        // can be noticed by a sanitizer. Passing the full image with a shorter size would hide it.
        std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
        LanguageSection s;
        // The outer form's size no longer fits, so every cut file is refused at once.
        EXPECT_TRUE(qxtest::EndsInFatal([&] { s.loadFromImage(cut.data(), cut.size(), "cut", "cut"); }));
    }
    // The uncut image must load, which proves that the failures above come from the cuts and not
    // from the data.
    LanguageSection whole;
    EXPECT_TRUE(whole.loadFromImage(full.data(), full.size(), "whole", "whole"));
}

TEST(LanguageSection, LyingInnerSizesNeverReadOutsideTheFile) {
    auto data = ThreeStrings(2);
    data.frameTimes = {0, 1, 2, 3, 4, 5};
    const auto good = mkdata::BuildLanguageSection(data);
    // Where the block headers of the good image are: a FORM's children start after its type
    // word, a chunk is skipped whole (padded to an even size).
    std::vector<size_t> headers;
    // Block sizes are stored high byte first: the bytes 0, 0, 1, 44 mean 256 + 44 = 300.
    const auto be32 = [&](size_t at) {
        return static_cast<size_t>(good[at]) << 24 | static_cast<size_t>(good[at + 1]) << 16 |
               static_cast<size_t>(good[at + 2]) << 8 | good[at + 3];
    };
    // A FORM is entered, not skipped: 12 bytes cover its tag, size and type word, so the headers
    // inside it are listed too. A chunk of size 5 moves the position by 8 + 5 + 1 = 14.
    for (size_t at = 0; at + 8 <= good.size();) {
        headers.push_back(at);
        if (std::memcmp(&good[at], "FORM", 4) == 0) {
            at += 12;
        } else {
            const size_t size = be32(at + 4);
            at += 8 + size + (size & 1);
        }
    }
    ASSERT_GE(headers.size(), 5u) << "two FORMs, the info, text and time chunks";

    // Corrupt the size bytes at every offset in turn (the sanitizers watch the reads). A header
    // whose size now reaches past its parent is a fatal report about that size; a corruption
    // anywhere else either fails the load or leaves a section whose strings can all be read.
    for (size_t pos = 0; pos + 8 <= good.size(); ++pos) {
        SCOPED_TRACE(pos);
        auto bad = good;
        // On a real header this flips a bit in the top size byte, which adds 2^30 to a small size
        // and so reaches far past the parent. The second flip also alters the low byte. At other
        // offsets the same flips hit tags, type words or contents.
        bad[pos + 4] ^= 0x40;
        bad[pos + 7] ^= 0x05;
        LanguageSection s;
        bool loaded = false;
        const bool fatal = qxtest::EndsInFatal([&] { loaded = s.loadFromImage(bad.data(), bad.size(), "bad", "bad"); });
        // Exactly one of the two must hold. A load that returned false without a fatal report
        // would fail here, and so would one that did both.
        EXPECT_NE(fatal, loaded);
        if (std::find(headers.begin(), headers.end(), pos) != headers.end()) {
            EXPECT_TRUE(fatal) << "a lying header size was accepted";
            EXPECT_NE(qxtest::LastFatalText().find("size does not fit inside its parent"), std::string::npos)
                << qxtest::LastFatalText();
        } else if (loaded) {
            // The results are not compared, since a damaged text may hold anything or be null. The
            // point is to touch each string while the sanitizers watch.
            for (int32_t i = 0; i < s.getStringCount(); ++i) s.getStr(i, false);
        }
    }
}

}  // namespace
