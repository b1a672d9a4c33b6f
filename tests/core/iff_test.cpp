/*
 * Exercises Iff, a reader that moves a cursor through nested, tagged blocks held in memory. The
 * input is built with mkdata::IffWriter, or byte by byte where it has to be malformed, and is then
 * walked with matching enter and exit calls while sizes, cursor and depth are checked. Iff reads
 * the caller's buffer in place, so the bytes must outlive the reader. Structural errors end in a
 * fatal report, which qxtest::EndsInFatal catches and whose text LastFatalText() keeps until the
 * next such run.
 */
#include "core/iff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fatal_capture.h"
#include "mkdata/write_language.h"
#include "support/report_capture.h"

namespace {

constexpr IffTag kData = MakeIffTag("DATA");
constexpr IffTag kLang = MakeIffTag("LANG");
constexpr IffTag kWin3 = MakeIffTag("WIN3");
constexpr IffTag kCode = MakeIffTag("CODE");
constexpr IffTag kAbcd = MakeIffTag("ABCD");
constexpr IffTag kNext = MakeIffTag("NEXT");

// The letters are 0x44, 0x41, 0x54 and 0x41, so the number read from its high end has the same
// order as the bytes in the file.
TEST(Iff, TagIsPackedWithTheFirstCharacterHigh) { EXPECT_EQ(MakeIffTag("DATA"), 0x44415441u); }

// A form starts with four bytes of tag, four of size and four of type. The size counts the type
// but not the first eight bytes, so an empty form has size 4 and ends at byte 12, where the next
// block begins.
TEST(Iff, FormWithTypeOnlyEndsTwelveBytesAfterItsStart) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.endForm();
    w.putBytes({'T', 'A', 'I', 'L'});
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    ASSERT_TRUE(iff.enterForm(kData));
    EXPECT_EQ(iff.getLastFormSize(), 4u);
    EXPECT_TRUE(iff.atEndOfChunk());
    EXPECT_EQ(iff.charsLeft(), 0u);
    ASSERT_TRUE(iff.exitForm(kData));
    EXPECT_EQ(iff.getCurrent(), bytes.data() + 12);
    EXPECT_EQ(iff.peekTag(), MakeIffTag("TAIL"));
}

// The pad byte belongs to neither the chunk's size nor charsLeft(), which both say 3, but leaving
// the chunk has to step over it. Otherwise the tag of the next chunk would be read one byte too
// early.
TEST(Iff, OddSizedChunkIsFollowedByAPadByte) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginChunk("ABCD");
    w.putBytes({1, 2, 3});
    w.endChunk();
    w.beginChunk("NEXT");
    w.putI32(7);
    w.endChunk();
    w.endForm();
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    ASSERT_TRUE(iff.enterForm(kData));
    const uint8_t* chunkStart = iff.getCurrent();
    ASSERT_TRUE(iff.enterChunk(kAbcd));
    EXPECT_EQ(iff.getLastChunkSize(), 3u);
    EXPECT_EQ(iff.charsLeft(), 3u);
    // The false allows data to be left unread, so the three bytes are simply skipped.
    ASSERT_TRUE(iff.exitChunk(kAbcd, false));
    // Eight bytes of header, three of data and one of pad.
    EXPECT_EQ(iff.getCurrent(), chunkStart + 12);
    ASSERT_TRUE(iff.enterChunk(kNext));
    EXPECT_EQ(iff.readInt32(false), 7);
    EXPECT_TRUE(iff.exitChunk(kNext, true));
    EXPECT_TRUE(iff.atEndOfChunk());
    EXPECT_TRUE(iff.exitForm(kData));
}

TEST(Iff, OddChunkClosingTheFileWithoutPadStopsAtTheEnd) {
    // A writer that left out the last pad byte: the step over the pad stops at the form's end.
    std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 15, 'D', 'A', 'T', 'A',
                                  'A', 'B', 'C', 'D', 0, 0, 0, 3,  1,   2,   3};
    // The form's size of 15 is four bytes of type, eight of chunk header and three of data. The
    // buffer thus ends at byte 23, and a step over a pad byte would put the cursor at 24, past the
    // end.
    Iff iff(bytes.data(), bytes.size());
    ASSERT_TRUE(iff.enterForm(kData));
    ASSERT_TRUE(iff.enterChunk(kAbcd));
    EXPECT_TRUE(iff.exitChunk(kAbcd, false));
    EXPECT_EQ(iff.getCurrent(), bytes.data() + bytes.size());
    EXPECT_TRUE(iff.atEndOfChunk());
    // With no bytes left there is no tag to read, and the answer is 0.
    EXPECT_EQ(iff.peekTag(), 0u);
}

// A tag of 0 given to isForm() or enterForm() stands for a form of any type. isChunk() does not
// treat 0 that way: it compares the tag at the cursor and so is true for "FORM" itself.
TEST(Iff, FormAndChunkTests) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginChunk("ABCD");
    w.endChunk();
    w.endForm();
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    EXPECT_TRUE(iff.isForm(0));
    EXPECT_TRUE(iff.isForm(kData));
    EXPECT_FALSE(iff.isForm(kLang));
    EXPECT_FALSE(iff.isChunk(0));
    EXPECT_TRUE(iff.isChunk(MakeIffTag("FORM")));  // any block with that tag
    ASSERT_TRUE(iff.enterForm(0));
    EXPECT_FALSE(iff.isForm(0));
    EXPECT_TRUE(iff.isChunk(kAbcd));
}

// The flag of readInt32() selects the byte order: true takes the first byte as the highest, false
// as the lowest. The same four bytes are written twice so that both readings can be compared.
TEST(Iff, ReadsIntegersInBothByteOrdersAndStrings) {
    mkdata::IffWriter w;
    w.beginChunk("ABCD");
    w.putBytes({0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04});
    w.putString("hello");
    w.endChunk();
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    ASSERT_TRUE(iff.enterChunk(kAbcd));
    EXPECT_EQ(iff.readInt32(true), 0x01020304);
    EXPECT_EQ(iff.readInt32(false), 0x04030201);
    // Room for three characters and the terminator. Reading must still consume the rest of
    // "hello", or whatever follows in a chunk would be read from the middle of the text.
    char buf[4];
    iff.readString(buf, sizeof buf);  // cut to fit, cursor still past the whole text
    EXPECT_STREQ(buf, "hel");
    EXPECT_TRUE(iff.atEndOfChunk());
}

// The whole message is compared. The path is made of the types of the forms entered so far, and
// the tag at the cursor is that of the CODE chunk standing where the WIN3 form was expected.
TEST(Iff, FailedEnterNamesFilePathAndTagAtCursor) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginChunk("CODE");
    w.endChunk();
    w.endForm();
    w.endForm();
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    iff.setName("langcode.iff");
    ASSERT_TRUE(iff.enterForm(kData));
    ASSERT_TRUE(iff.enterForm(kLang));
    ASSERT_TRUE(qxtest::EndsInFatal([&] { iff.enterForm(kWin3); }));
    EXPECT_EQ(qxtest::LastFatalText(),
              "File:langcode.iff, Path:/DATA/LANG: Cannot enter FORM 'WIN3' Tag at current position = 'CODE'. "
              "bool Iff::enterForm (IffTag tag)\n");
}

// One of two integers is read, leaving four bytes. Passing true demands that the chunk has been
// used up, so leaving it now is an error rather than a skip.
TEST(Iff, ExitChunkWithEndCheckAfterPartialReadIsFatal) {
    mkdata::IffWriter w;
    w.beginChunk("CODE");
    w.putI32(1);
    w.putI32(2);
    w.endChunk();
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    ASSERT_TRUE(iff.enterChunk(kCode));
    iff.readInt32(false);
    ASSERT_TRUE(qxtest::EndsInFatal([&] { iff.exitChunk(kCode, true); }));
    EXPECT_NE(qxtest::LastFatalText().find("extra data in CHUNK"), std::string::npos);
}

// Each case: bytes and the operations that run into trouble; every one must end in a fatal
// report naming the problem, and none may read outside the buffer (the sanitizers watch).
struct BadIffCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // A plain function pointer, so the lambdas in the table can capture nothing and work only on
    // the reader passed to them.
    void (*run)(Iff&);
    // A part of the report's text, not the whole of it.
    const char* expected;
};

TEST(Iff, StructuralErrorsAreFatalAndStayInsideTheBuffer) {
    // In the first case the size bytes 0, 0, 1, 0 mean 256, while only four bytes follow the
    // header. In the second the size is 2, less than the four bytes the form's type needs.
    const std::vector<BadIffCase> cases = {
        {"form larger than file",
         {'F', 'O', 'R', 'M', 0, 0, 1, 0, 'D', 'A', 'T', 'A'},
         [](Iff& i) { i.enterForm(0); },
         "FORM size does not fit inside its parent."},
        {"form size below its type",
         {'F', 'O', 'R', 'M', 0, 0, 0, 2, 'D', 'A', 'T', 'A'},
         [](Iff& i) { i.enterForm(0); },
         "FORM size does not fit inside its parent."},
        {"form header cut", {'F', 'O', 'R', 'M', 0, 0, 0}, [](Iff& i) { i.enterForm(0); }, "Cannot enter FORM"},
        {"chunk larger than its form",
         {'F', 'O', 'R', 'M', 0, 0, 0, 14, 'D', 'A', 'T', 'A', 'A', 'B', 'C', 'D', 0, 0, 0, 9, 1, 2},
         [](Iff& i) {
             // The form's 14 bytes are type, chunk header and two bytes of data, but the chunk
             // claims nine.
             i.enterForm(kData);
             i.enterChunk(kAbcd);
         },
         "CHUNK size does not fit inside its parent."},
        {"chunk header cut by its form",
         {'F', 'O', 'R', 'M', 0, 0, 0, 8, 'D', 'A', 'T', 'A', 'A', 'B', 'C', 'D', 0, 0, 0, 0},
         [](Iff& i) {
             // The form's size of 8 covers its type and the chunk's tag only. The chunk's size
             // field lies in the buffer but outside the form, so the chunk must not be entered.
             i.enterForm(kData);
             i.enterChunk(kAbcd);
         },
         "Cannot enter CHUNK 'ABCD'"},
        {"integer past the chunk",
         {'A', 'B', 'C', 'D', 0, 0, 0, 2, 1, 2, 3, 4},
         [](Iff& i) {
             // Four bytes follow the header but the chunk owns only two, so the limit that counts
             // is the chunk's end and not the buffer's.
             i.enterChunk(kAbcd);
             i.readInt32(false);
         },
         "At end of CHUNK. Not enough data ?"},
        {"string without terminator",
         {'A', 'B', 'C', 'D', 0, 0, 0, 2, 'h', 'i', 0, 0},
         [](Iff& i) {
             // The zero bytes after "hi" lie outside the chunk and must not be taken as the
             // terminator.
             char b[8];
             i.enterChunk(kAbcd);
             i.readString(b, sizeof b);
         },
         "At end of CHUNK. Not enough data ?"},
        {"chars left at depth 0", {'A', 'B', 'C', 'D'}, [](Iff& i) { i.charsLeft(); }, "depth <= 0"},
        {"exit chunk at depth 0",
         {'A', 'B', 'C', 'D'},
         [](Iff& i) { i.exitChunk(kAbcd, false); },
         "depth <= 0. Cannot exit CHUNK 'ABCD'"},
        {"exit form at depth 0", {'A', 'B', 'C', 'D'}, [](Iff& i) { i.exitForm(0); }, "depth <= 0. Cannot exit FORM"},
        {"no data at all", {}, [](Iff& i) { i.enterForm(0); }, "Cannot enter FORM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of exactly the case's size, so a read past it is caught by the sanitizer.
        std::vector<uint8_t> exact(c.bytes);
        // data() of an empty vector need not be null, so null is passed explicitly for the case
        // without data.
        Iff iff(exact.empty() ? nullptr : exact.data(), exact.size());
        if (exact.empty()) {
            EXPECT_TRUE(qxtest::EndsInFatal([&] { c.run(iff); }));
            // Without data the report comes from isForm(), before anything at the cursor can be
            // named.
            EXPECT_NE(qxtest::LastFatalText().find("Iff::isForm: no current data!"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(qxtest::EndsInFatal([&] { c.run(iff); }));
        EXPECT_NE(qxtest::LastFatalText().find(c.expected), std::string::npos) << qxtest::LastFatalText();
    }
}

// The newline, 0x01 and 0x7f each become a question mark while the printable X stays, so a damaged
// file cannot break up the line of the report.
TEST(Iff, ControlCharactersInTagsAreNotCopiedIntoReports) {
    std::vector<uint8_t> bytes = {'\n', 0x01, 'X', 0x7f, 0, 0, 0, 0};
    Iff iff(bytes.data(), bytes.size());
    ASSERT_TRUE(qxtest::EndsInFatal([&] { iff.enterForm(kData); }));
    EXPECT_NE(qxtest::LastFatalText().find("Tag at current position = '??X?'."), std::string::npos);
}

// With false as its last argument error() gives a warning and returns to the caller. No form has
// been entered, so the path in the message is empty and leaves two colons side by side.
TEST(Iff, NonFatalErrorIsAWarning) {
    std::vector<uint8_t> bytes = {'A', 'B', 'C', 'D', 0, 0, 0, 0};
    Iff iff(bytes.data(), bytes.size());
    iff.setName("x.iff");
    qxtest::ReportCapture capture;
    iff.error("Caller::method:", "Something odd.", false);
    // The report channel may add its own start-up lines; only ours counts.
    ASSERT_EQ(capture.count("Something odd."), 1u);
    for (const auto& r : capture.reports()) {
        if (r.text.find("Something odd.") == std::string::npos) continue;
        EXPECT_EQ(r.level, QXReport::LevelWarning);
        EXPECT_EQ(r.text, "File:x.iff, Path:: Something odd. Tag at current position = 'ABCD'. Caller::method:\n");
    }
}

// Nests 100 forms, each holding only the next one, and checks that the depth follows every enter.
// The forms are left with a tag of 0, which exitForm() accepts for any type.
TEST(Iff, DeepNestingGrowsTheStack) {
    mkdata::IffWriter w;
    for (int i = 0; i < 100; ++i) w.beginForm("NEST");
    for (int i = 0; i < 100; ++i) w.endForm();
    const auto bytes = w.bytes();
    Iff iff(bytes.data(), bytes.size());
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(iff.enterForm(MakeIffTag("NEST")));
    EXPECT_EQ(iff.getDepth(), 100);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(iff.exitForm(0));
    // The outermost form spans the whole buffer, so leaving it must put the cursor exactly at the
    // end.
    EXPECT_EQ(iff.getCurrent(), bytes.data() + bytes.size());
}

}  // namespace
