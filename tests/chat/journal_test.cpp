// The journal: its capacity, the speaker prefixes, the suppression while texts are re-created,
// and the journal file in both of its forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "chat_fixture.h"
#include "core/file_manager.h"
#include "support/temp_install.h"

namespace {

using chattest::SpeechWorld;

// Binary mode keeps the line ends exactly as written, which the byte comparisons depend on. A file
// that cannot be opened gives an empty list.
std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Journal : public SpeechWorld {};

TEST_F(Journal, TheHundredAndFirstLineDropsTheOldest) {
    for (int i = 1; i <= 101; ++i) TextManager::AddJournalLine(("line " + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(TextManager::LineCount(), 100);
    EXPECT_EQ(TextManager::Oldest()->text, "line 2");
    EXPECT_EQ(TextManager::Newest()->text, "line 101");
    // Dropping the oldest line must also cut the new oldest one's link back to it.
    EXPECT_EQ(TextManager::Oldest()->prev, nullptr);
    EXPECT_EQ(TextManager::Newest()->next, nullptr);
}

// Once full, the journal keeps taking lines of both kinds: each new line shows only what it was
// given, whatever kind of line dropped out for it, and the lines stay linked both ways.
TEST_F(Journal, AFullJournalKeepsEachNewLineWhole) {
    for (int i = 1; i <= 250; ++i) {
        const std::string text = "line " + std::to_string(i);
        if (i % 3 == 0)
            TextManager::AddJournalLineUnicode(std::u16string(text.begin(), text.end()).c_str(), uint32_t(i));
        else
            TextManager::AddJournalLine(text.c_str(), uint32_t(i));
    }
    ASSERT_EQ(TextManager::LineCount(), 100);
    // Of 250 lines the last hundred remain, so the oldest is 151.
    int i = 151, seen = 0;
    const JournalLine* before = nullptr;
    for (const JournalLine* l = TextManager::Oldest(); l; l = l->next, ++i, ++seen) {
        const std::string text = "line " + std::to_string(i);
        const bool unicode = i % 3 == 0;
        EXPECT_EQ(l->unicode, unicode) << text;
        // The field of the other kind has to be empty, or text from an earlier line would show
        // through.
        EXPECT_EQ(l->text, unicode ? "" : text);
        EXPECT_EQ(l->wide, unicode ? std::u16string(text.begin(), text.end()) : u"");
        EXPECT_EQ(l->hue, uint32_t(i));
        if (unicode) {
            EXPECT_EQ(l->height, 18) << text;
        }
        EXPECT_EQ(l->prev, before) << text;
        before = l;
    }
    EXPECT_EQ(seen, 100);
    // The walk forward has to end at the line the journal itself calls the newest.
    EXPECT_EQ(before, TextManager::Newest());
}

TEST_F(Journal, SpeechGumpsJournalWithTheSpeakersPrefixOnce) {
    struct Case {
        uint8_t mode;
        const char* name;
        const char* expected;
    };
    // Plain text gets no prefix, speech gets the speaker's name, and a label gets "You see: ".
    const Case cases[] = {{TextManager::kPlain, "", "hello"},
                          {TextManager::kSpeech, "Oren the Guard", "Oren the Guard: hello"},
                          {TextManager::kLabel, "", "You see: hello"}};
    for (const Case& c : cases) {
        TextManager::SetSpeaker(c.mode, c.name);
        // Making the gump is what writes the journal line. It uses up the speaker set just before,
        // so the next text does not inherit the prefix.
        MakeBarkGump(player, "hello", 0, 3, nullptr, 0);
        EXPECT_EQ(qxtest::JournalText(*TextManager::Newest()), c.expected);
        EXPECT_EQ(TextManager::SpeakerMode, TextManager::kPlain) << "the state is consumed";
        EXPECT_STREQ(TextManager::SpeakerName, "");
    }
    // A name is cut to 29 characters.
    TextManager::SetSpeaker(TextManager::kSpeech, std::string(40, 'n').c_str());
    EXPECT_EQ(std::strlen(TextManager::SpeakerName), 29u);
}

TEST_F(Journal, SuppressedLinesAreNeitherKeptNorWritten) {
    qxtest::TempInstall folder;
    FileManager::startup();
    const auto file = folder.path() / "journal.txt";
    TextManager::SetJournalFile(file.string().c_str());
    TextManager::SuppressJournal = true;
    TextManager::AddJournalLine("again", 0);
    // The flag is switched off again before the checks, as it is shared by the whole journal and
    // would silence later lines.
    TextManager::SuppressJournal = false;
    EXPECT_EQ(TextManager::LineCount(), 0);
    // Closing comes first, so that anything still held back would have reached the file by the
    // time its size is read.
    TextManager::CloseJournalFile();
    // Either outcome is accepted: a file that was never created, or one that was created and left
    // empty.
    EXPECT_FALSE(std::filesystem::exists(file) && std::filesystem::file_size(file) > 0);
    TextManager::SetJournalFile("");
    FileManager::shutdown();
}

TEST_F(Journal, TheFileTakesEachLineInItsForm) {
    qxtest::TempInstall folder;
    FileManager::startup();
    const auto file = folder.path() / "journal.txt";
    TextManager::SetJournalFile(file.string().c_str());
    TextManager::AddJournalLine("abc", 0);
    TextManager::AddJournalLineUnicode(u"d\u00e9f", 0);  // 8-bit file: only characters below 128
    TextManager::CloseJournalFile();
    // The é is left out without a substitute, so "déf" becomes "df". Each line ends with a
    // carriage return and a line feed.
    EXPECT_EQ(FileBytes(file), (std::vector<uint8_t>{'a', 'b', 'c', '\r', '\n', 'd', 'f', '\r', '\n'}));

    const auto wide = folder.path() / "wide.txt";
    // Set before the file is named and the first line is written, so the whole file is in the
    // two-byte form.
    Options().journalSaveUnicode = 1;
    TextManager::SetJournalFile(wide.string().c_str());
    TextManager::AddJournalLine("abc", 0);
    TextManager::AddJournalLine("", 0);
    TextManager::CloseJournalFile();
    // Each character takes two bytes, low byte first, and the file has no mark at its start. The
    // line end here is the line feed followed by the carriage return, and an empty line still
    // writes one.
    EXPECT_EQ(FileBytes(wide), (std::vector<uint8_t>{0x61, 0, 0x62, 0, 0x63, 0, 0x0A, 0, 0x0D, 0, 0x0A, 0, 0x0D, 0}));
    TextManager::SetJournalFile("");
    FileManager::shutdown();
}

TEST_F(Journal, ASystemLineInAFontThatIsNotLoadedShowsNothing) {
    // Without its font the message yields no gump and must not reach the journal either. Font 3
    // then shows that the same call works otherwise.
    EXPECT_EQ(TextManager::SystemMessage(0, 30, "lost"), nullptr);
    EXPECT_EQ(TextManager::LineCount(), 0);
    EXPECT_NE(TextManager::SystemMessage(0, 3, "shown"), nullptr);
    EXPECT_EQ(TextManager::LineCount(), 1);
}

}  // namespace
