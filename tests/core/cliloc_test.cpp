/*
 * Checks how numbered texts are loaded into a table and how argument tokens in a template are
 * filled from it. Tests build file bytes in memory with mkdata::BuildCliloc, load them, then look
 * texts up or pass templates through the Format helper. Failures surface in two ways: loading
 * problems go to the report log, which ReportCapture collects, while failed lookups and bad tokens
 * come back as text in the result.
 */
#include "core/cliloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mkdata/write_language.h"
#include "support/report_capture.h"

namespace {

// The record count from load is dropped here, so tests about counts call load themselves.
MegaCliloc Table(const std::vector<mkdata::ClilocRow>& rows) {
    MegaCliloc t;
    const auto bytes = mkdata::BuildCliloc(rows);
    t.load(bytes.data(), bytes.size(), "cliloc.enu");
    return t;
}

// format rewrites its template in place; taking tmpl by value lets callers pass literals. The
// number shows up in the out-of-range messages, as their last part.
std::u16string Format(const MegaCliloc& t, std::u16string tmpl, std::u16string_view args, int32_t number = 1000) {
    t.format(tmpl, args, number);
    return tmpl;
}

TEST(Cliloc, LaterFileReplacesEarlierTexts) {
    MegaCliloc t;
    const auto english = mkdata::BuildCliloc({{1, "one"}, {2, "two"}});
    const auto french = mkdata::BuildCliloc({{2, "deux"}, {3, "trois"}});
    EXPECT_EQ(t.load(english.data(), english.size(), "cliloc.enu"), 2u);
    // load returns the records read from this file, two, while size() counts distinct numbers over
    // both files, three.
    EXPECT_EQ(t.load(french.data(), french.size(), "cliloc.fra"), 2u);
    EXPECT_EQ(t.getString(1, false), u"one");
    EXPECT_EQ(t.getString(2, false), u"deux");
    EXPECT_EQ(t.getString(3, false), u"trois");
    EXPECT_EQ(t.size(), 3u);
}

TEST(Cliloc, MissingNumberGivesErrorTextOrEmpty) {
    const MegaCliloc t = Table({{1, "one"}});
    EXPECT_EQ(t.getString(1044060, false), u"Error (MegaCliloc) : StringId Not Found : 1044060");
    EXPECT_EQ(t.getString(1044060, true), u"");
}

TEST(Cliloc, TextsAreUtf8) {
    const MegaCliloc t = Table({{1, "\xE2\x82\xAC 5"}, {2, "caf\xC3\xA9"}, {3, "cut \xE2\x82"}});
    EXPECT_EQ(t.getString(1, false), u"\u20ac 5");
    EXPECT_EQ(t.getString(2, false), u"caf\u00e9");
    // The two leftover bytes give one replacement character, not two.
    EXPECT_EQ(t.getString(3, false), u"cut \uFFFD");  // a sequence cut by the text's end
}

TEST(Cliloc, EmbeddedZeroEndsTheText) {
    // The explicit length of 5 matters: built from the literal alone, the string would stop at the
    // zero and nothing would follow it in the record.
    std::vector<uint8_t> bytes = mkdata::BuildCliloc({{9, std::string("ab\0cd", 5)}});
    MegaCliloc t;
    t.load(bytes.data(), bytes.size(), "x");
    EXPECT_EQ(t.getString(9, false), u"ab");
}

TEST(Cliloc, OverlongTextIsCutWithAWarning) {
    qxtest::ReportCapture capture;
    const MegaCliloc t = Table({{1, std::string(5000, 'x')}, {2, "after"}});
    EXPECT_TRUE(capture.contains("LanguageManager::Preload() Error: data size exceeds buffer length!"));
    // The limit counts bytes, and "x" is one byte and one UTF-16 unit, so the two sizes can be
    // compared.
    EXPECT_EQ(t.getString(1, false).size(), MegaCliloc::kMaxTextBytes);
    EXPECT_EQ(t.getString(2, false), u"after");  // the rest of the long record was skipped
}

TEST(Cliloc, TruncatedFilesKeepTheWholeRecords) {
    // The header takes 6 bytes and a record 7 plus its text, so the first record is whole from 16
    // bytes on. The full file has 26 and the loop stops at 25, so the second is never whole.
    const auto full = mkdata::BuildCliloc({{1, "one"}, {2, "two"}});
    for (size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
        qxtest::ReportCapture capture;
        MegaCliloc t;
        const size_t n = t.load(cut.data(), cut.size(), "cliloc.enu");
        EXPECT_EQ(n, len >= 6 + 7 + 3 ? 1u : 0u);
        // Only the bare header and a cut exactly between records are silent.
        EXPECT_EQ(capture.count("LanguageManager::Preload() Error") == 0, len == 6 || len == 6 + 7 + 3);
        if (len < 6) {
            EXPECT_TRUE(capture.contains("shorter than its header"));
        }
        if (n == 1) {
            EXPECT_EQ(t.getString(1, false), u"one");
        }
        EXPECT_EQ(t.find(2), nullptr);
    }
}

// Arguments are separated by tabs and numbered from 1; what follows the number in a token is a
// label with no effect. An argument "#n" stands for text n of the table, and a token "~#n~"
// inserts that text without using an argument.
TEST(Cliloc, ArgumentTokensAreReplacedWhole) {
    const MegaCliloc t = Table({{1044060, "Skill one"}});
    EXPECT_EQ(Format(t, u"Hello ~1_NAME~!", u"Ann"), u"Hello Ann!");
    EXPECT_EQ(Format(t, u"~2_B~ then ~1_A~", u"first\tsecond"), u"second then first");
    EXPECT_EQ(Format(t, u"You learn ~1_SKILL~.", u"#1044060"), u"You learn Skill one.");
    EXPECT_EQ(Format(t, u"Use ~#1044060~ now", u"x"), u"Use Skill one now");
    EXPECT_EQ(Format(t, u"[~1~]", u"a\t"), u"[a]");    // trailing tab: no empty argument
    EXPECT_EQ(Format(t, u"[~2~]", u"a\t\tc"), u"[]");  // empty argument between tabs
    EXPECT_EQ(Format(t, u"[~3~]", u"a\t\tc"), u"[c]");
}

TEST(Cliloc, BadTokensReplaceTheWholeResult) {
    const MegaCliloc t = Table({{1044060, "Skill one"}});
    // With two arguments, token 3 is out of range, and the error replaces even the part already
    // filled in. It names the token first, then the string number.
    EXPECT_EQ(Format(t, u"a ~1~ b ~3_X~", u"x\ty", 1000123), u"Error (TID): Token Out of Range : 3 : 1000123");
    EXPECT_EQ(Format(t, u"~0~", u"x", 5), u"Error (TID): Token Out of Range : 0 : 5");
    // A token without leading digits reads as 0, which is out of range because numbering starts at
    // 1.
    EXPECT_EQ(Format(t, u"~name~", u"x", 5), u"Error (TID): Token Out of Range : 0 : 5");
    // 123 and 2000000 are refused as numbers, whereas 1044061 in the next test is accepted but
    // absent and gives the lookup's text instead.
    EXPECT_EQ(Format(t, u"~#123~", u"x", 5), u"Error (TID): Token Out of Range : 123 : 5");
    EXPECT_EQ(Format(t, u"~#2000000~", u"x", 5), u"Error (TID): Token Out of Range : 2000000 : 5");
    EXPECT_EQ(Format(t, u"~1~", u"#42", 5), u"Error (TID): Provided Token Out of Range : 42 : 5");
    // Digits too large for 32 bits are held at the highest signed value instead of wrapping to
    // some other number.
    EXPECT_EQ(Format(t, u"~1~", u"#99999999999", 5), u"Error (TID): Provided Token Out of Range : 2147483647 : 5");
    // More than 32 arguments: only the first 32 count.
    std::u16string many;
    for (int i = 0; i < 40; ++i) many += u"a\t";
    EXPECT_EQ(Format(t, u"~33~", many, 5), u"Error (TID): Token Out of Range : 33 : 5");
    EXPECT_EQ(Format(t, u"~32~", many, 5), u"a");
}

TEST(Cliloc, TokensWithoutArgumentsOrCloseAndEscapes) {
    const MegaCliloc t = Table({{1044060, "Skill one"}});
    // No arguments at all: the template stays as it is, tokens included.
    EXPECT_EQ(Format(t, u"Hello ~1_NAME~", u""), u"Hello ~1_NAME~");
    // A token without closing "~" ends the template.
    EXPECT_EQ(Format(t, u"Hi ~1 and more", u"Bo"), u"Hi Bo");
    // "\~" is an ordinary character and keeps its backslash.
    EXPECT_EQ(Format(t, u"a\\~b ~1~", u"c"), u"a\\~b c");
    // A missing cliloc number named by a token shows the lookup's error text in place.
    EXPECT_EQ(Format(t, u"[~#1044061~]", u"x"), u"[Error (MegaCliloc) : StringId Not Found : 1044061]");
}

TEST(Cliloc, ArgumentsCannotAddTokens) {
    // Reading the output a second time would turn the first case into "Say pwd" and the last into
    // "Say Skill one secret" or worse, so inserted text must be copied and passed over.
    const MegaCliloc t = Table({{1044060, "Skill one"}, {1044061, "~1_X~ secret"}});
    // Argument and inserted cliloc texts are plain: their "~" are not read as tokens.
    EXPECT_EQ(Format(t, u"Say ~1~", u"~2~\tpwd"), u"Say ~2~");
    EXPECT_EQ(Format(t, u"Say ~1~", u"~#1044060~"), u"Say ~#1044060~");
    EXPECT_EQ(Format(t, u"Say ~1~", u"#1044061\tz"), u"Say ~1_X~ secret");
}

TEST(Cliloc, TemplateIsReadToItsLimitAndResultIsCapped) {
    const MegaCliloc t = Table({});
    std::u16string tmpl(600, u'x');
    // The argument must not be empty, since without arguments the template is returned as it
    // stands.
    EXPECT_EQ(Format(t, tmpl, u"a").size(), MegaCliloc::kMaxTemplateUnits);
    std::u16string big(9000, u'y');
    // Six units of template ask for 18000 units of output, so the template limit alone would not
    // bound the result.
    EXPECT_EQ(Format(t, u"~1~~1~", big).size(), MegaCliloc::kMaxTextUnits);
}

}  // namespace
