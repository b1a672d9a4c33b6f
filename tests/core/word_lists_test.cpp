/*
 * Checks the rules for character names, the turning of names into folder and path parts, and the
 * word lists kept by the session. The name tests call plain functions with tables of inputs. The
 * WordListTest cases fill the shared state behind WordLists(), or write list files into the
 * fixture's install folder, then load them and look at that state again. Damaged and oversized
 * files are included, and where entries are cut the tests also require a report.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/app.h"
#include "core/word_lists.h"
#include "support/session_fixture.h"
#include "support/report_capture.h"

namespace {

using qxtest::SessionTest;

// 1 means refused. Some words, such as "Lord", are refused only at the start of the name, even
// inside a longer word, so "Sir Lord" passes. Others, such as "Mage", are refused anywhere but
// only as a whole word, so "Magellan" passes and "mage." does not. "Magellan Mage" needs the
// search to go on after its first hit turns out to be part of a word. The first character must be
// a letter.
TEST(CharacterNames, RulesRefuseAndAccept) {
    struct Case {
        const char* name;
        int32_t refused;
    } cases[] = {
        {"Bob", 0},
        {"Bo b", 0},
        {"Jo-Anne O'Hara", 0},
        {"Magellan", 0},
        {"Sir Lord", 0},
        {"Lord Blackwood", 1},  // prefix
        {"Lordly", 1},          // prefix, also inside a word
        {"gm bob", 1},
        {"Mage", 1},
        {"Bob the Mage", 1},
        {"Bob the mage.", 1},
        {"Bob-.Smith", 1},  // two punctuation characters in a row
        {"Bob .", 1},       // the last pair counts too
        {"Bo b ", 0},
        {"Magellan Mage", 1},  // a later occurrence of a reserved word
        {"Smithy Smith", 1},
        {"Smithy Smithson", 0},
        {"1Bob", 1},
        {" Bob", 1},
        {"Bob2", 1},
        {"Bob_", 1},
        {"", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CApp::ValidateCharacterName(c.name), c.refused) << '"' << c.name << '"';
    EXPECT_EQ(CApp::ValidateCharacterName(nullptr), 1);
}

TEST(CharacterNames, PunctuationAndInvalidCharacters) {
    // The space counts as punctuation, which is why "Bob ." above has two in a row. These
    // characters are valid in a name; only their placement is restricted.
    for (char c : std::string(" -.'")) {
        EXPECT_TRUE(IsNamePunctuation(c));
        EXPECT_FALSE(IsInvalidNameChar(c));
    }
    EXPECT_FALSE(IsInvalidNameChar('a'));
    EXPECT_FALSE(IsInvalidNameChar('Z'));
    EXPECT_TRUE(IsInvalidNameChar('0'));
    EXPECT_TRUE(IsInvalidNameChar('_'));
    EXPECT_TRUE(IsInvalidNameChar(0xe9));
}

// A forbidden character ends a piece, empty pieces vanish, and each piece is then followed by an
// underscore: "a..b" has the pieces a and b and gives "a_b_". A name that needs no change gets no
// underscore, and one made only of forbidden characters becomes empty. A space is replaced at the
// end but kept inside.
TEST(FolderNames, SanitizeTable) {
    struct Case {
        const char* name;
        const char* folder;
    } cases[] = {
        {"Anne", "Anne"}, {"Jo.Anne", "Jo_Anne_"}, {"Anne ", "Anne_"},
        {"..", ""},       {"a/b\\c", "a_b_c_"},    {"x:y*z", "x_y_z_"},
        {"?<>|\"", ""},   {"a..b", "a_b_"},        {"Bob Smith", "Bob Smith"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SanitizeFolderName(std::string(c.name)), c.folder) << c.name;
        // The in-place form can make the text longer, "Jo.Anne" growing from 7 to 8 characters, so
        // the buffer needs room beyond the name.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.name);
        SanitizeFolderName(buf);
        EXPECT_STREQ(buf, c.folder) << c.name;
    }
}

// Dots are kept here, as without separators they cannot climb out of a folder: "../../etc" becomes
// the single name ".._.._etc". A name that is empty or made only of dots would still mean no
// folder, this one or a parent, so it is replaced by the fallback. Overlong names are cut.
TEST(FolderNames, PathComponentsStayInsideTheirFolder) {
    struct Case {
        std::string name;
        std::string component;
    } cases[] = {
        {"Shard One 1.0", "Shard One 1.0"},
        {"", kFallbackComponent},
        {".", kFallbackComponent},
        {"..", kFallbackComponent},
        {"...", kFallbackComponent},
        {"../../etc", ".._.._etc"},
        {"a\\b", "a_b"},
        {"tab\there", "tab_here"},
        {std::string(100, 'x'), std::string(kMaxPathComponent, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(SafePathComponent(c.name), c.component) << c.name;
}

class WordListTest : public SessionTest {};

// Matching ignores case and also hits inside longer words, unlike the whole-word rule for names.
TEST_F(WordListTest, MaskingReplacesEveryOccurrenceByCode) {
    ASSERT_TRUE(AddObsceneWord(u"darn"));
    std::u16string text = u"Oh DaRn, undarnable darn";
    MaskObsceneWords(text.data());
    // The mask depends on the character found in the text, not on the listed word: 'D' is 68 and
    // picks index 5, 'd' is 100 and picks index 2. The expected text must therefore be built from
    // "DaRn" as typed.
    auto mask = [](char16_t c) { return static_cast<char16_t>(kMaskCharacters[c % 7]); };
    std::u16string expected = u"Oh ";
    for (char16_t c : std::u16string(u"DaRn")) expected += mask(c);
    expected += u", un";
    for (char16_t c : std::u16string(u"darn")) expected += mask(c);
    expected += u"able ";
    for (char16_t c : std::u16string(u"darn")) expected += mask(c);
    EXPECT_EQ(text, expected);

    char narrow[] = "say darn now";
    MaskObsceneWordsNarrow(narrow);
    EXPECT_EQ(std::string(narrow).find("darn"), std::string::npos);
    EXPECT_EQ(std::strlen(narrow), std::strlen("say darn now"));
}

// The main check is that the call returns. A masked word may still match a listed one, so a search
// that started again at the same place would never finish.
TEST_F(WordListTest, MaskingEndsForWordsTheMaskLeavesAlone) {
    // '@' masks to itself (64 % 7 == 1); '!' runs along a chain of masking characters.
    ASSERT_TRUE(AddObsceneWord(u"@@"));
    ASSERT_TRUE(AddObsceneWord(u"!"));
    ASSERT_TRUE(AddObsceneWord(u"#%&"));
    std::u16string text = u"a@@@b!!c#%&#%&d";
    MaskObsceneWords(text.data());
    EXPECT_EQ(text.size(), 15u);
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(text[14], u'd');
    // Empty words are never taken.
    EXPECT_FALSE(AddObsceneWord(u""));
    EXPECT_FALSE(AddObsceneWord(std::u16string(30, u'x').c_str()));
}

TEST_F(WordListTest, ListFilesRoundTripAndAreCapped) {
    for (int i = 0; i < 25; ++i) AddIgnoreEntry(("Player" + std::to_string(i)).c_str(), 0x100u + i);
    EXPECT_EQ(WordLists().ignoreCount, WordListState::kMaxIgnoreEntries);
    AddObsceneWord(u"alpha");
    AddObsceneWord(u"beta");
    // The argument picks the list; the calls with 1 and 0 together write both files.
    CApp::SaveTextLists(1);
    CApp::SaveTextLists(0);
    CApp::SaveTextLists(2);  // does nothing
    // Twenty records of 34 bytes; the five entries beyond the limit never reached the list.
    EXPECT_EQ(Read("ignore.lst").size(), 20u * 34u);

    // Empties the lists in memory so that what is found after loading can only have come from the
    // files.
    WordLists() = WordListState{};
    CApp::LoadTextLists();
    EXPECT_EQ(WordLists().ignoreCount, 20);
    EXPECT_STREQ(WordLists().ignore[3].name, "Player3");
    EXPECT_TRUE(CApp::IsIgnored(0x103));
    EXPECT_FALSE(CApp::IsIgnored(0x999));
    ASSERT_EQ(WordLists().obsceneCount, 2);
    EXPECT_EQ(std::u16string(WordLists().obscene[1]), u"beta");

    // A file with more entries than the list holds, and an unterminated name.
    std::vector<uint8_t> big(34 * 30, 'n');
    // The zero at offset 5 ends the names of records 1 to 29. Record 0 gets none, so its name has
    // no end.
    for (int r = 1; r < 30; ++r) big[static_cast<size_t>(r) * 34 + 5] = 0;
    install.write("ignore.lst", big);
    qxtest::ReportCapture reports;
    CApp::LoadTextLists();
    // The limit applies before the bad record is dropped, so a record from beyond the first 20
    // does not take the free place.
    EXPECT_EQ(WordLists().ignoreCount, 19);  // 20 read, the first unterminated one dropped
    EXPECT_TRUE(reports.contains("only the first 20 are kept"));
}

TEST_F(WordListTest, ObsceneFileReadsLineEndsOfBothKinds) {
    // Units are stored low byte first.
    auto put = [](std::vector<uint8_t>& b, char16_t u) {
        b.push_back(static_cast<uint8_t>(u & 0xff));
        b.push_back(static_cast<uint8_t>(u >> 8));
    };
    std::vector<uint8_t> bytes;
    // Text and line ends are stored with the shift added to each unit; the raw line feed below is
    // the one exception.
    for (char16_t c : std::u16string(u"one")) put(bytes, c + kObsceneFileShift);
    put(bytes, u'\r' + kObsceneFileShift);
    put(bytes, u'\n');                      // raw line feed after a carriage return belongs to it
    put(bytes, u'\n' + kObsceneFileShift);  // an empty line
    for (char16_t c : std::u16string(40, u'y')) put(bytes, c + kObsceneFileShift);  // too long
    put(bytes, u'\n' + kObsceneFileShift);
    // The last line has no line end and must be taken all the same.
    for (char16_t c : std::u16string(u"two")) put(bytes, c + kObsceneFileShift);
    install.write("qxbscene.lst", bytes);
    CApp::LoadTextLists();
    // Fatal, because the checks below index both entries. The empty line and the 40-unit line must
    // have left nothing behind.
    ASSERT_EQ(WordLists().obsceneCount, 2);
    EXPECT_EQ(std::u16string(WordLists().obscene[0]), u"one");
    EXPECT_EQ(std::u16string(WordLists().obscene[1]), u"two");
}

TEST_F(WordListTest, SpeechKeywordRecords) {
    // A record is a 16-bit id and a 16-bit length, both high byte first, then the text without a
    // terminator: 01 02 00 05 starts "guard" with id 0x0102 and five bytes.
    std::vector<uint8_t> bytes = {0x00, 0x10, 0x00, 0x04, 'b',  'a',  'n',  'k', 0x00, 0x10, 0x00, 0x04, 'b',
                                  'a',  'n',  'k',  0x01, 0x02, 0x00, 0x05, 'g', 'u',  'a',  'r',  'd'};
    install.write("speech.mul", bytes);
    CApp::LoadSpeechKeywords();
    ASSERT_EQ(WordLists().keywords.size(), 3u);  // equal texts are not merged
    EXPECT_EQ(WordLists().keywords[2].text, "guard");
    EXPECT_EQ(WordLists().keywords[2].id, 0x0102);

    // A record that claims more bytes than the file holds ends the table.
    bytes.insert(bytes.end(), {0x00, 0x01, 0x7f, 0xff, 'x'});
    // The added record claims 0x7FFF bytes of text but only one follows.
    install.write("speech.mul", bytes);
    qxtest::ReportCapture reports;
    CApp::LoadSpeechKeywords();
    // Still three: the whole records before the broken one are kept, and loading again replaces
    // the table instead of adding to it.
    EXPECT_EQ(WordLists().keywords.size(), 3u);
    EXPECT_TRUE(reports.contains("runs past the end"));
}

}  // namespace
