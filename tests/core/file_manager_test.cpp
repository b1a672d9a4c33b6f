/*
 * Exercises FileManager against an install folder supplied by the fixture. A test usually writes
 * its files through inst, calls startup() to build the search paths, opens files by name and then
 * inspects the table row behind the returned handle with findOpenFile(). The manager is reached
 * through static calls, so its search paths and rows are shared by the whole process and have to
 * be dropped between tests. Messages are checked by a ReportCapture that must exist before the
 * call that makes them. The last test adds LookupScope, under which FileManager and settings_io
 * share one set of folder listings.
 */
#include "core/file_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings_io.h"
#include "platform/files.h"
#include "support/install_fixture.h"
#include "support/report_capture.h"

namespace {

// gtest builds a new object of this class for each test, so inst is made before the test body runs
// and is destroyed only after TearDown(). The manager is therefore shut down while the install
// object still exists.
class FileManagerTest : public testing::Test {
protected:
    void SetUp() override {}
    // Without this, the search paths and rows of one test would still be there when the next one
    // calls startup(). gtest runs it even when a failed ASSERT leaves the test body early.
    void TearDown() override { FileManager::shutdown(); }
    qxtest::CoreInstall inst;
};

// With no CD there are two search paths, the install folder and then its tutorial folder, and the
// CD path is an empty string rather than null.
TEST_F(FileManagerTest, SearchPathsWithoutCD) {
    // Made before startup(), because the message about the CD path is given while the manager
    // starts.
    qxtest::ReportCapture reports;
    FileManager::startup();
    ASSERT_EQ(FileManager::getNumSearchPaths(), 2);
    EXPECT_EQ(std::string(FileManager::getSearchPath(0)), inst.hd());
    EXPECT_EQ(std::string(FileManager::getSearchPath(1)), inst.hd() + "tutorial/");
    EXPECT_EQ(std::string(FileManager::getHDPath()), inst.hd());
    EXPECT_EQ(std::string(FileManager::getCDPath()), "");
    EXPECT_TRUE(reports.contains("FileManager::setCDPath: CDPath not set\n"));
    // An unset CD path may be mentioned but must not be reported as an error, so no captured
    // report may carry the error caption. The report's text is printed if one does.
    for (const auto& r : reports.reports()) EXPECT_NE(r.caption, "QXReport::error: ") << r.text;
}

// With a CD the list has four entries. Index 1, which is the tutorial folder without a CD, is now
// the CD client folder, and the CD's own tutorial folder comes last at index 3. useCD() goes
// before startup() because the list is built there.
TEST_F(FileManagerTest, SearchPathsWithCD) {
    inst.useCD();
    FileManager::startup();
    ASSERT_EQ(FileManager::getNumSearchPaths(), 4);
    EXPECT_EQ(std::string(FileManager::getSearchPath(1)), inst.cdClient());
    EXPECT_EQ(std::string(FileManager::getSearchPath(3)), inst.cdClient() + "tutorial/");
    EXPECT_EQ(std::string(FileManager::getCDPath()), inst.cdClient());
}

// The contents tell which folder a file came from: "cd" or "hd". A name present in both places
// must come from the install folder, which is searched first.
TEST_F(FileManagerTest, FindsOnCDWhenAbsentFromInstall) {
    inst.useCD();
    inst.install.write("cd/client/only_on_cd.txt", "cd");
    inst.install.write("both.txt", "hd");
    inst.install.write("cd/client/both.txt", "cd");
    FileManager::startup();
    // Four zeroed bytes and reads of two leave a terminator in place for the string comparisons.
    // The second read overwrites "cd" with "hd".
    char buf[4] = {};
    FILE* a = FileManager::open("only_on_cd.txt", "rb");
    ASSERT_NE(a, nullptr);
    FileManager::read(buf, 1, 2, a);
    EXPECT_STREQ(buf, "cd");
    FILE* b = FileManager::open("both.txt", "rb");
    ASSERT_NE(b, nullptr);
    FileManager::read(buf, 1, 2, b);
    EXPECT_STREQ(buf, "hd");
    FileManager::close(a);
    FileManager::close(b);
}

// Opening a name that is already open must give a second, separate handle with a row of its own.
// Closing or reusing the first handle would pull the file away from the caller still holding it.
TEST_F(FileManagerTest, ReopenKeepsTheOtherCallersHandle) {
    inst.install.write("ignore.lst", "abcdef");
    FileManager::startup();
    FILE* first = FileManager::open("ignore.lst", "rb");
    ASSERT_NE(first, nullptr);
    FILE* second = FileManager::open("ignore.lst", "rb");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The first caller's handle still reads.
    char c = 0;
    EXPECT_EQ(FileManager::read(&c, 1, 1, first), 1u);
    EXPECT_EQ(c, 'a');
    EXPECT_NE(FileManager::findOpenFile(first), nullptr);
    EXPECT_NE(FileManager::findOpenFile(second), nullptr);
    FileManager::close(first);
    FileManager::close(second);
}

// A closed file keeps its row, and the next open of the same name takes that row over even when
// the letter case differs. The row then counts two opens and holds the mode of the latest one,
// while size is the ten bytes of the file.
TEST_F(FileManagerTest, ReopenAfterCloseReusesTheRowIgnoringCase) {
    inst.install.write("Desktop/chardata.mul", "0123456789");
    FileManager::startup();
    FILE* f = FileManager::open("Desktop/chardata.mul", "rb");
    ASSERT_NE(f, nullptr);
    FileManager::close(f);
    // Taken after the close, so it includes the closed row. An unchanged count after the next open
    // shows that no second row was added.
    const int rows = FileManager::getNumOpenFiles();
    f = FileManager::open("DESKTOP/CharData.mul", "r+b");  // another spelling and mode
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileManager::getNumOpenFiles(), rows);
    const OpenFileRecord* row = FileManager::findOpenFile(f);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timesOpened, 2);
    EXPECT_EQ(row->size, 10);
    EXPECT_STREQ(row->accessMode, "r+b");
    FileManager::close(f);
}

// The row's actualName holds the full path as spelled on disk, not as asked for:
// "language\enu.IFF" ends up as "Language/ENU.iff" behind the install folder.
TEST_F(FileManagerTest, CaseBlindNamesAndBackslashesAreFound) {
    inst.install.write("Language/ENU.iff", "x");
    FileManager::startup();
    FILE* f = FileManager::open("language\\enu.IFF", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(FileManager::findOpenFile(f)->actualName, (inst.hd() + "Language/ENU.iff").c_str());
    FileManager::close(f);
}

TEST_F(FileManagerTest, ExistsAnswersAsOpenWouldWithoutReportingOrRecording) {
    inst.useCD();
    inst.install.write("Language/Intro.ENU", "x");
    inst.install.write("cd/client/cdonly.mul", "x");
    inst.install.write("tutorial/lesson.txt", "x");
    inst.install.write("folder/inner.txt", "x");
    FileManager::startup();
    // Made after startup(), so the manager's own start-up messages are not captured and the check
    // for no reports at the end covers only the exists() calls.
    qxtest::ReportCapture reports;
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"language\\intro.enu", true},  // separators and letter case as open() takes them
        {"Language/Intro.ENU", true},
        {"cdonly.mul", true},  // on a later search path
        {"lesson.txt", true},  // in the tutorial folder
        {"folder", false},     // a folder is no file
        {"intro.enu", false},  // not at the root
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileManager::exists(c.name), c.found) << c.name;
    EXPECT_FALSE(FileManager::exists(nullptr));
    // A name of 2000 characters is too long for a row. The answer is a plain false, without the
    // report that would break the last check.
    EXPECT_FALSE(FileManager::exists(std::string(2000, 'a').c_str()));
    EXPECT_EQ(FileManager::getNumOpenFiles(), 0);
    EXPECT_TRUE(reports.reports().empty());
}

// A failed open returns null and leaves the row count at zero, both for a name looked up on the
// search paths and for a full path given to openAbsolute().
TEST_F(FileManagerTest, MissingFileGivesNullAndNoRow) {
    FileManager::startup();
    qxtest::ReportCapture reports;
    EXPECT_EQ(FileManager::open("nothing.here", "rb"), nullptr);
    EXPECT_EQ(FileManager::getNumOpenFiles(), 0);
    EXPECT_TRUE(reports.contains("even by ignoring case"));
    EXPECT_EQ(FileManager::openAbsolute((inst.hd() + "nothing.here").c_str(), "rb"), nullptr);
    EXPECT_EQ(FileManager::getNumOpenFiles(), 0);
    // Names too long for a row are refused, not fatal.
    std::string longName(2000, 'a');
    EXPECT_EQ(FileManager::open(longName.c_str(), "rb"), nullptr);
    EXPECT_EQ(FileManager::open("x", "rb+rb+rb+"), nullptr);
}

// A miss leaves nothing behind: the file made after it, on either search path and spelled
// either way, is found by the next open and the next exists.
TEST_F(FileManagerTest, FileMadeAfterAMissIsFoundNextTime) {
    FileManager::startup();
    const struct {
        const char* made;
        const char* asked;
    } cases[] = {
        {"later.txt", "later.txt"},
        {"Later2.TXT", "later2.txt"},
        {"tutorial/later3.txt", "later3.txt"},
        {"tutorial/LATER4.txt", "later4.TXT"},
        {"Sub/Deeper/later5.txt", "sub\\deeper\\Later5.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        // Both kinds of look miss before the file is written. If either one remembered the miss,
        // the looks after the write would fail.
        EXPECT_FALSE(FileManager::exists(c.asked));
        EXPECT_EQ(FileManager::open(c.asked, "rb"), nullptr);
        inst.install.write(c.made, "now");
        EXPECT_TRUE(FileManager::exists(c.asked));
        FILE* f = FileManager::open(c.asked, "rb");
        ASSERT_NE(f, nullptr);
        // The path found is the one written, whatever was asked: "sub\deeper\Later5.txt" gives
        // "Sub/Deeper/later5.txt".
        EXPECT_STREQ(FileManager::findOpenFile(f)->actualName, (inst.hd() + c.made).c_str());
        FileManager::close(f);
    }
}

// The install folder is looked in before its tutorial folder, the exact spelling on any path
// before a different spelling on any path.
TEST_F(FileManagerTest, ExactSpellingOnALaterPathWinsOverCaseBlindOnAnEarlier) {
    inst.install.write("SHARED.txt", "hd-case");
    inst.install.write("tutorial/shared.txt", "tutorial-exact");
    inst.install.write("Both.txt", "hd");
    inst.install.write("Tutorial/both.TXT", "tutorial");
    // "shared.txt" exists with that exact spelling only in the tutorial folder, so that file wins
    // over SHARED.txt in the install folder. "Shared.Txt" matches neither exactly, so the earlier
    // path decides and SHARED.txt is found. "both.txt" has no exact match either and also goes to
    // the install folder.
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"shared.txt", "tutorial/shared.txt"},
        {"Shared.Txt", "SHARED.txt"},
        {"both.txt", "Both.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // A fresh table: a closed row of a name spelled another way would be opened again.
        FileManager::shutdown();
        FileManager::startup();
        FILE* f = FileManager::open(c.asked, "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(FileManager::findOpenFile(f)->actualName, (inst.hd() + c.found).c_str());
        FileManager::close(f);
    }
}

// load() returns the number of bytes, so an empty file and a missing one both give 0. The pointer
// passed in decides where the data goes: a null one makes load() allocate, any other is taken as
// the caller's buffer.
TEST_F(FileManagerTest, LoadWholeFiles) {
    inst.install.write("empty.txt", std::string());
    inst.install.write("ten.txt", "0123456789");
    FileManager::startup();
    uint8_t* buf = nullptr;
    EXPECT_EQ(FileManager::load("empty.txt", &buf), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(FileManager::load("missing.txt", &buf), 0);
    ASSERT_EQ(FileManager::load("ten.txt", &buf), 10);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::memcmp(buf, "0123456789", 10), 0);
    // The buffer load() allocated belongs to the caller and is an array, hence delete[].
    delete[] buf;
    uint8_t mine[16];
    // No size is passed to load(), so the caller's buffer has to be large enough: 16 bytes for a
    // file of ten here. The pointer must come back unchanged, which shows that no new buffer took
    // its place.
    uint8_t* p = mine;
    EXPECT_EQ(FileManager::load("ten.txt", &p), 10);
    EXPECT_EQ(p, mine);
    EXPECT_EQ(FileManager::findOpenFile(nullptr), nullptr);
}

// Opens 1200 different names one after another, closing each before the next. As no name comes
// twice, the table can only keep going by giving the rows of closed files to new names.
TEST_F(FileManagerTest, TableReusesClosedRowsBeyondItsSize) {
    FileManager::startup();
    for (int i = 0; i < 1200; ++i) {
        std::string name = "f" + std::to_string(i) + ".txt";
        inst.install.write(name, "x");
        FILE* f = FileManager::open(name.c_str(), "rb");
        ASSERT_NE(f, nullptr) << i;
        FileManager::close(f);
    }
    // The count stops one below MAX_OPEN_FILES, which is the most rows the table takes.
    EXPECT_EQ(FileManager::getNumOpenFiles(), FileManager::MAX_OPEN_FILES - 1);
}

// Here the files stay open, so there is no closed row to take over and the next open is refused
// with null and a report. One file serves for the whole loop because a name that is still open
// gets a new row each time.
TEST_F(FileManagerTest, FullTableOfOpenFilesRefusesTheNext) {
    FileManager::startup();
    std::vector<FILE*> open;
    inst.install.write("same.txt", "x");
    for (int i = 0; i < FileManager::MAX_OPEN_FILES - 1; ++i) {
        FILE* f = FileManager::open("same.txt", "rb");
        ASSERT_NE(f, nullptr) << i;
        open.push_back(f);
    }
    qxtest::ReportCapture reports;
    EXPECT_EQ(FileManager::open("same.txt", "rb"), nullptr);
    EXPECT_TRUE(reports.contains("numOpenFiles >= MAX_OPEN_FILES"));
    for (FILE* f : open) FileManager::close(f);
}

// Eight items of one byte are asked for and the file has three, so read() returns 3 and reports
// the shortfall. The row counts calls, not bytes: numReads is 1 after this read, and the seek does
// not add to it.
TEST_F(FileManagerTest, ReadCountsAndReport) {
    inst.install.write("a.txt", "abc");
    FileManager::startup();
    FILE* f = FileManager::open("a.txt", "rb");
    char buf[8];
    qxtest::ReportCapture reports;
    EXPECT_EQ(FileManager::read(buf, 1, 8, f), 3u);
    EXPECT_TRUE(reports.contains("FileManager::read: items_read(3) != count(8)\n"));
    EXPECT_EQ(FileManager::seek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(FileManager::findOpenFile(f)->numReads, 1);
    FileManager::reportOpenFiles();
    EXPECT_TRUE(reports.contains(" open timesOpened         size numreads            givenName actualName\n"));
    // The columns are open, times opened, size and number of reads, followed by the name as asked
    // for. The padding is part of the expected text, so a change of column width shows up here.
    EXPECT_TRUE(reports.contains("  yes           1            3        1                a.txt "));
    FileManager::close(f);
    FileManager::close(f);  // no longer known: a warning, no second fclose
    EXPECT_TRUE(reports.contains("FileManager::close: trying to close unopened or unknown file!\n"));
}

// There is deliberately no startup() call: getHDPath() starts the manager itself, gives the right
// path at once and says that it had to.
TEST_F(FileManagerTest, OperationsStartTheManagerOnDemand) {
    qxtest::ReportCapture reports;
    EXPECT_EQ(std::string(FileManager::getHDPath()), inst.hd());
    EXPECT_TRUE(FileManager::isStarted());
    EXPECT_TRUE(reports.contains("FileManager::getHDPath: had to startup FileManager."));
}

// Within a scope the looks share what they read of the folders: files that are not there are
// found missing from one reading of the install folder. What the process makes, renames or
// removes itself is seen at once; outside a scope every look reads the disk again.
TEST_F(FileManagerTest, ALookupScopeReadsEachFolderOnceAndSeesTheProcesssOwnChanges) {
    inst.install.write("here.txt", "h");
    FileManager::startup();
    EXPECT_EQ(FileManager::scopedListings(), nullptr);
    std::vector<uint8_t> bytes;
    {
        FileManager::LookupScope scope;
        qxp::FolderListings* shared = FileManager::scopedListings();
        ASSERT_NE(shared, nullptr);
        EXPECT_FALSE(FileManager::exists("desktop.nwb"));
        // The look just before has filled the listings, so this count is the baseline that the
        // following looks must not raise.
        const int reads = shared->ReadCount();
        EXPECT_GE(reads, 1);
        const char* missing[] = {"macros.txt", "keynames.txt", "skillgrp.mul", "chardata.mul", "desktop.qx1"};
        for (const char* name : missing) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(FileManager::exists(name));
            // settings_io is asked too, because its looks have to go through the same listings as
            // those of FileManager.
            EXPECT_FALSE(settings_io::Load(name, bytes));
            EXPECT_FALSE(settings_io::Exists(name));
        }
        EXPECT_EQ(shared->ReadCount(), reads) << "each folder read once";
        EXPECT_TRUE(FileManager::exists("HERE.TXT"));
        // Opening looks through the same listings: names that are not there, and a name spelled
        // differently on disk, read no folder again.
        {
            qxtest::ReportCapture quiet;
            // This counter is not tied to the shared listings object, so it would also catch a
            // folder read that went around it.
            const uint64_t before = qxp::FolderReads();
            for (const char* name : missing) EXPECT_EQ(FileManager::open(name, "rb"), nullptr) << name;
            FILE* here = FileManager::open("Here.Txt", "rb");
            ASSERT_NE(here, nullptr);
            FileManager::close(here);
            EXPECT_EQ(qxp::FolderReads(), before);
        }
        {
            FileManager::LookupScope inner;  // scopes nest: the outer one's listings serve
            EXPECT_EQ(FileManager::scopedListings(), shared);
        }
        EXPECT_EQ(FileManager::scopedListings(), shared);

        // The process's own writes, by every road, are seen by the next look.
        ASSERT_TRUE(settings_io::WriteAtomic("macros.txt", "m", 1));
        EXPECT_TRUE(FileManager::exists("macros.txt"));
        ASSERT_TRUE(settings_io::Load("MACROS.TXT", bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "m");
        // Opening for writing creates the file. The name was found missing earlier in this scope,
        // so the listings have to take in the new file for the next look to see it.
        FILE* f = FileManager::open("Keynames.txt", "wb");
        ASSERT_NE(f, nullptr);
        FileManager::close(f);
        EXPECT_TRUE(FileManager::exists("keynames.txt"));
        ASSERT_TRUE(qxp::MakeFolders(inst.hd() + "Desktop/a"));
        ASSERT_TRUE(settings_io::FolderOfExists("desktop/A/qx.cfg"));
        // The file does not exist yet, but its folder does, so the path to write takes the
        // folder's spelling on disk: "desktop/A" becomes "Desktop/a".
        EXPECT_EQ(settings_io::WritePath("desktop/A/qx.cfg"), inst.hd() + "Desktop/a/qx.cfg");
        ASSERT_TRUE(qxp::RemoveFile(inst.hd() + "macros.txt"));
        EXPECT_FALSE(FileManager::exists("macros.txt"));
        EXPECT_FALSE(settings_io::Load("macros.txt", bytes));
    }
    EXPECT_EQ(FileManager::scopedListings(), nullptr);
    // Made by another program after the scope read the folder: found by the looks after it.
    inst.install.write("skillgrp.mul", "s");
    EXPECT_TRUE(FileManager::exists("skillgrp.mul"));
    EXPECT_TRUE(settings_io::Load("SkillGrp.mul", bytes));
    // And outside a scope, as soon as it is there.
    EXPECT_FALSE(FileManager::exists("chardata.mul"));
    inst.install.write("chardata.mul", "c");
    EXPECT_TRUE(FileManager::exists("chardata.mul"));
}

}  // namespace
