/*
 * Tests how settings files are found, loaded and replaced, on real files in an install folder.
 * SettingsLoad runs the file manager around each test and covers the reading side and the path
 * that a write would take. SettingsWrites sends a table of save functions through two checks: a
 * file that cannot be read stays as it is, and new content is written beside the old file under
 * the suffix .qxnew and then renamed. The saves work on shared session state, so the session is
 * reset and known old content is put in place before each one.
 */
#include "core/settings_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include <filesystem>
#include <functional>

#include "app/app.h"
#include "core/char_data.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/macros.h"
#include "core/option_tables.h"
#include "core/settings_files.h"
#include "core/word_lists.h"
#include "support/install_fixture.h"
#include "login/acct_login_gump.h"
#include "mkdata/mkdata_writers.h"
#include "support/session_fixture.h"
#include "support/report_capture.h"
#include "support/unreadable_file.h"
#include "gumps/skill_table.h"
#include "world/multi_cache.h"

namespace {

class SettingsLoad : public testing::Test {
protected:
    void SetUp() override { FileManager::startup(); }
    void TearDown() override { FileManager::shutdown(); }
    // As a member the folder exists before SetUp starts the file manager, and it goes away only
    // after TearDown has shut the manager down.
    qxtest::CoreInstall inst;
};

TEST_F(SettingsLoad, ReadsWholeFilesOfAnySizeWithoutAShortRead) {
    std::string big(10000, '\0');
    // Byte i is i * 7 modulo 256: 0, 7, 14 and so on up to 252, then 3. As 7 and 256 share no
    // factor, all 256 values occur, among them zero and the line ends, so a read that stops at or
    // converts such bytes is noticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty.lst", ""},
        {"small.cfg", "Key=Value\r\n"},
        {"Desktop/a/b/c/big.mul", big},  // more than one read's worth
    };
    for (const auto& c : cases) inst.install.write(c.name, c.content);
    qxtest::ReportCapture reports;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts with old bytes, so the empty file also shows that Load replaces the
        // content and does not add to it or leave it.
        std::vector<uint8_t> bytes{1, 2, 3};
        ASSERT_TRUE(settings_io::Load(c.name, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
    }
    for (const auto& r : reports.reports()) EXPECT_EQ(r.caption.find("warning"), std::string::npos) << r.text;
    EXPECT_EQ(reports.count("items_read"), 0u);
}

TEST_F(SettingsLoad, AnAbsentFileIsFalseWithoutAReport) {
    qxtest::ReportCapture reports;
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(settings_io::Load("Desktop/acct/shard/char/qx.cfg", bytes));
    // The old bytes are cleared on failure too, so a caller cannot go on with the content of an
    // earlier file.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(settings_io::Load("ignore.lst", bytes));
    EXPECT_TRUE(reports.reports().empty());
    // A failed search must not leave a file handle behind.
    EXPECT_EQ(FileManager::getNumOpenFiles(), 0);
}

TEST_F(SettingsLoad, NamesAreFoundAsTheFileManagerFindsThem) {
    inst.install.write("Desktop/Acct/QXBSCENE.LST", "words");
    std::vector<uint8_t> bytes;
    // The name differs from the one on disk in its separators and in its case, and the search has
    // to bridge both.
    ASSERT_TRUE(settings_io::Load("desktop\\acct\\qxbscene.lst", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "words");
}

// A write goes to the file where the search paths find it, spelled as on disk; a new file goes
// under the install folder, in its folders as they are spelled on disk.
TEST_F(SettingsLoad, WritesGoWhereTheFileIsFound) {
    inst.install.write("Desktop/Acct/QX.CFG", "a");
    inst.install.write("tutorial/lesson.cfg", "t");
    inst.install.write("tutorial/Both.cfg", "t");
    // The same name lies in the install folder and in tutorial. The cases below expect the one in
    // the install folder, so that folder is searched first.
    inst.install.write("both.cfg", "h");
    // A folder in the place that is searched first: it must be passed over, so that the file in
    // tutorial is found.
    std::filesystem::create_directories(inst.install.path() / "Folder.cfg");
    inst.install.write("tutorial/folder.cfg", "t");
    const std::string hd = inst.hd();
    // New files show how the spelling is chosen. For desktop/acct/new.cfg both folders exist, so
    // the path becomes Desktop/Acct/new.cfg. For desktop/other/new.cfg there is no folder "other",
    // and the whole path stays as it was asked for, although Desktop exists.
    const struct {
        const char* relative;
        std::string path;
    } cases[] = {
        {"desktop\\acct\\qx.cfg", hd + "Desktop/Acct/QX.CFG"},
        {"Desktop/Acct/QX.CFG", hd + "Desktop/Acct/QX.CFG"},
        {"lesson.cfg", hd + "tutorial/lesson.cfg"},
        {"both.cfg", hd + "both.cfg"},
        {"BOTH.cfg", hd + "both.cfg"},
        {"Folder.cfg", hd + "tutorial/folder.cfg"},  // a folder is no file
        {"desktop/acct/new.cfg", hd + "Desktop/Acct/new.cfg"},
        {"desktop/other/new.cfg", hd + "desktop/other/new.cfg"},
        {"fresh.cfg", hd + "fresh.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(settings_io::WritePath(c.relative), c.path);
    }
}

// Whether a settings file is there answers as a load of it would find it.
TEST_F(SettingsLoad, ExistsAnswersAsALoadFinds) {
    inst.install.write("Desktop/Acct/QX.CFG", "a");
    inst.install.write("tutorial/lesson.cfg", "t");
    std::filesystem::create_directories(inst.install.path() / "Folder.cfg");
    const char* names[] = {"desktop\\acct\\qx.cfg", "Desktop/Acct/QX.CFG",  "lesson.cfg", "LESSON.CFG", "Folder.cfg",
                           "desktop/acct/none.cfg", "desktop/other/qx.cfg", "none.cfg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        // Load serves as the expected answer for each name. The two fixed checks after the loop
        // keep a pair that merely agrees, by finding everything or nothing, from passing.
        EXPECT_EQ(settings_io::Exists(name), settings_io::Load(name, bytes));
    }
    EXPECT_TRUE(settings_io::Exists("desktop/acct/qx.cfg"));
    EXPECT_FALSE(settings_io::Exists("none.cfg"));
}

TEST_F(SettingsLoad, WrittenInstallHoldsThePlayersStartingFiles) {
    ASSERT_TRUE(mkdata::WriteInstall(inst.install.str()));
    qxtest::ReportCapture reports;
    // The state is global, so it is reset before loading to drop what an earlier test left, and
    // reset again at the end so that slot 3 does not stay chosen.
    CApp::resetState();
    CApp::state().currentSlot = 3;
    CApp::LoadCharData();
    for (int32_t slot = 0; slot < CApp::kCharacterSlots; ++slot) {
        EXPECT_EQ(CApp::state().slotSpeechHues[slot], mkdata::kDefaultSpeechHue);
        EXPECT_EQ(CApp::state().slotEmoteHues[slot], mkdata::kDefaultEmoteHue);
    }
    EXPECT_EQ(CApp::state().speechHue, mkdata::kDefaultSpeechHue);
    EXPECT_EQ(CApp::state().emoteHue, mkdata::kDefaultEmoteHue);
    // The word lists start empty, and the login screen's version line has a patch level.
    CApp::LoadTextLists();
    EXPECT_EQ(WordLists().ignoreCount, 0);
    EXPECT_EQ(WordLists().obsceneCount, 0);
    EXPECT_EQ(ReadPatchNumber(), mkdata::kInstallPatchLevel);
    EXPECT_FALSE(reports.contains("cannot open"));
    for (const auto& r : reports.reports()) EXPECT_EQ(r.caption.find("warning"), std::string::npos) << r.text;
    CApp::resetState();
}

// ---- every settings file is replaced whole, or not at all ----------------------------

struct SettingsWriter {
    const char* file;             // relative to the install folder
    std::function<void()> save;   // the save as the client makes it
    bool characterNames = false;  // the save runs for a character in the world
};

// qx.cfg is listed three times because three different functions save it, and each has to keep the
// rules by itself. The last entry reaches its file through Receive, as if the server had sent it.
// The functions capture nothing and rely on Prepare for their state.
std::vector<SettingsWriter> SettingsWriters() {
    return {
        {"qx.cfg", [] { saveMainConfigDirective(DirectiveId::LastServerID, "3"); }},
        {"qx.cfg", [] { saveConfigDirective(DirectiveId::Music, "off"); }},
        {"qx.cfg", [] { SaveConfigOptionsOldWay(); }},
        {"Desktop/acct/Shard/Hero/qx.cfg", [] { saveConfigDirective(DirectiveId::LastServerID, "3"); }, true},
        {"ignore.lst", [] { CApp::SaveTextLists(1); }},
        {"qxbscene.lst", [] { CApp::SaveTextLists(0); }},
        {"chardata.mul", [] { CApp::SaveCharData(); }},
        {"macros.txt", [] { CAppCore::SaveMacros(); }},
        {"skillgrp.mul", [] { SaveSkillGroups(); }},
        {"Desktop/acct/Shard/Hero/Multicache.dat", [] { CMultiCache::Save(); }, true},
        {"Desktop/common/qx.cfg",
         [] {
             const std::string text = "Sound=off\r\n";
             // Receive expects a packed file. The buffer has zlib's worst-case size, while
             // compress2 puts the real length into size, and that length is what is passed on.
             std::vector<uint8_t> packed(compressBound(text.size()));
             uLongf size = packed.size();
             compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
             CServerConfigFiles::Receive(static_cast<int32_t>(SettingsFileKind::Config), packed.data(),
                                         static_cast<int32_t>(size));
         }},
    };
}

class SettingsWrites : public qxtest::SessionTest {
protected:
    // The order matters: the reset deletes everything under Desktop, so the old file can be
    // planted only afterwards, and the names are set after it so that they hold during the save.
    void Prepare(const SettingsWriter& w) {
        ResetSessionCoreForCase();
        if (w.characterNames) SetNames("acct", "Shard", "Hero");
        install.write(w.file, kOld);
    }
    // Only Desktop is emptied. Files in the install folder itself stay from the case before, and
    // Prepare writes over the one it needs. The two folders are made again because entries of the
    // table have their files in them.
    void ResetSessionCoreForCase() {
        qxtest::ResetSessionCore();
        std::filesystem::remove_all(install.path() / "Desktop");
        std::filesystem::create_directories(install.path() / "Desktop/acct/Shard/Hero");
        std::filesystem::create_directories(install.path() / "Desktop/common");
    }
    // The values differ from what the configuration entries save: LastServerID becomes 3, Music
    // off and, in the received file, Sound off. For the other formats the text is just bytes that
    // a save has to replace.
    static constexpr const char* kOld = "Sound=on\r\nMusic=on\r\nLastServerID=1\r\nAcctID=me\r\n";
};

// A save that changes one directive needs the rest of the old file. If it went on after a failed
// read, lines such as AcctID=me would be lost, so it has to refuse and report that.
TEST_F(SettingsWrites, AFileThatCannotBeReadIsLeftAsItIs) {
    for (const SettingsWriter& w : SettingsWriters()) {
        SCOPED_TRACE(w.file);
        Prepare(w);
        qxtest::ReportCapture reports;
        {
            // The lock covers the save alone, because the comparison below has to read the file
            // again.
            qxtest::UnreadableFile locked(install.path() / w.file);
            w.save();
        }
        EXPECT_EQ(Read(w.file), kOld);
        EXPECT_FALSE(Exists(std::string(w.file) + ".qxnew"));
        EXPECT_TRUE(reports.contains("cannot")) << "the refused save is reported";
    }
    // Prepare resets the session before a case, not after it, so the last case is cleared up here.
    qxtest::ResetSessionCore();
}

// A writer that has just read the whole file does not open it again to learn it is readable;
// either way the file takes the new bytes and keeps its mode (a secret one becomes its owner's).
TEST_F(SettingsWrites, AFileJustReadIsWrittenKeepingItsMode) {
    struct Case {
        settings_io::LookedJustNow looked;
        settings_io::FileAccess access;
        std::filesystem::perms expect;
    };
    using std::filesystem::perms;
    // This is mode 0640. It differs from the 0644 expected for a new file and from the 0600 of a
    // secret one, so a kept mode can be told from both.
    const perms shared = perms::owner_read | perms::owner_write | perms::group_read;
    const Case cases[] = {
        {settings_io::LookedJustNow::No, settings_io::FileAccess::Normal, shared},
        {settings_io::LookedJustNow::ReadWhole, settings_io::FileAccess::Normal, shared},
        {settings_io::LookedJustNow::ReadWhole, settings_io::FileAccess::OwnerOnly,
         perms::owner_read | perms::owner_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.looked));
        install.write("qx.cfg", kOld);
        // Set after the write, so that the starting mode does not depend on how the file was
        // created.
        std::filesystem::permissions(install.path() / "qx.cfg", shared);
        const std::string path = (install.path() / "qx.cfg").string();
        // The length leaves out the terminating zero: nine characters and the two of the line end
        // make 11.
        ASSERT_TRUE(settings_io::WriteAtomicAt(path, "qx.cfg", "Sound=off\r\n", 11, c.access, c.looked));
        EXPECT_EQ(Read("qx.cfg"), "Sound=off\r\n");
        // The mask leaves the nine read, write and execute bits for the comparison.
        EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all, c.expect);
        EXPECT_FALSE(Exists("qx.cfg.qxnew"));
    }
    // A file a search found absent a moment ago is made with a new file's mode.
    const perms fresh = shared | perms::others_read;
    for (auto access : {settings_io::FileAccess::Normal, settings_io::FileAccess::OwnerOnly}) {
        // Absent tells the writer that there is no file, so the one from the case before has to be
        // gone first.
        std::filesystem::remove(install.path() / "qx.cfg");
        const std::string path = (install.path() / "qx.cfg").string();
        ASSERT_TRUE(
            settings_io::WriteAtomicAt(path, "qx.cfg", "Music=on\r\n", 10, access, settings_io::LookedJustNow::Absent));
        EXPECT_EQ(Read("qx.cfg"), "Music=on\r\n");
        EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all,
                  access == settings_io::FileAccess::OwnerOnly ? perms::owner_read | perms::owner_write : fresh);
    }
}

TEST_F(SettingsWrites, ANewFileIsWrittenAsideAndRenamedIntoPlace) {
    for (const SettingsWriter& w : SettingsWriters()) {
        SCOPED_TRACE(w.file);
        Prepare(w);
        // A second name for the old file: a write in place would change what it shows too.
        const std::filesystem::path link = install.path() / (std::string(w.file) + ".old");
        // create_hard_link fails if the name is taken, while remove does nothing if there is no
        // such file. The link is also removed at the end of each round, since qx.cfg comes up
        // three times and needs the same link name.
        std::filesystem::remove(link);
        std::filesystem::create_hard_link(install.path() / w.file, link);
        w.save();
        EXPECT_NE(Read(w.file), kOld) << "the save wrote the file";
        EXPECT_EQ(Read(std::string(w.file) + ".old"), kOld);
        EXPECT_FALSE(Exists(std::string(w.file) + ".qxnew"));
        std::filesystem::remove(link);
    }
    qxtest::ResetSessionCore();
}

}  // namespace
