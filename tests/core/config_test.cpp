#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/settings_io.h"
#include "core/verdata.h"
#include "platform/files.h"
#include "platform/window.h"
#include "world/mobile_draw.h"
#include "fatal_capture.h"
#include "support/session_fixture.h"
#include "support/unreadable_file.h"
#include "support/report_capture.h"
#include "windows/item_props.h"

namespace {

using qxtest::SessionTest;

// ---- line syntax --------------------------------------------------------------------

struct SyntaxCase {
    const char* line;
    bool parsed;
    const char* key;
    const char* value;
};

TEST(ConfigLineSyntax, KeysAndValuesFollowTheFileSyntax) {
    const SyntaxCase cases[] = {
        {"Sound=on", true, "Sound", "on"},
        {"  \tSound=on", true, "Sound", "on"},
        {"==Sound=on", true, "Sound", "on"},
        // A blank ends the key; the value then starts with the "=" and keeps blanks.
        {"Sound = on", true, "Sound", "= on"},
        {"Sound=\t\ton", true, "Sound", "on"},
        {"Sound=on\toff", true, "Sound", "on"},
        {"JournalSaveFile=my journal.txt", true, "JournalSaveFile", "my journal.txt"},
        {"Sound=", false, "Sound", ""},
        {"Sound", false, "", ""},
        {"", false, "", ""},
        {"   ", false, "", ""},
    };
    for (const SyntaxCase& c : cases) {
        std::string key, value;
        EXPECT_EQ(ParseConfigLine(c.line, key, value), c.parsed) << c.line;
        if (c.parsed) {
            EXPECT_EQ(key, c.key) << c.line;
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
    std::string key, value;
    ASSERT_TRUE(ParseConfigLine("UserLanguageCodeString=ENU extra", key, value, true));
    EXPECT_EQ(value, "ENU");
}

TEST(ConfigLineSyntax, LinesEndAtEitherEndByteAndPairsCountOnce) {
    const std::string text = "a=1\r\nb=2\n\rc=3\r\rd=4\n\ne=5";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<std::string> got;
    for (const ConfigLine& l : SplitConfigLines(bytes)) got.push_back(ConfigLineText(bytes, l));
    EXPECT_EQ(got, (std::vector<std::string>{"a=1", "b=2", "c=3", "", "d=4", "", "e=5"}));

    std::string longLine(400, 'x');
    std::vector<uint8_t> big(longLine.begin(), longLine.end());
    auto lines = SplitConfigLines(big);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ConfigLineText(big, lines[0]).size(), kMaxConfigLineLength);
}

TEST(ConfigDirectives, TableMatchesKeysCaseBlindAndHasEveryId) {
    for (int32_t i = 0; i < kDirectiveCount; ++i) EXPECT_EQ(static_cast<int32_t>(DirectiveTable()[i].id), i);
    ASSERT_NE(FindDirective("SOUND"), nullptr);
    EXPECT_EQ(FindDirective("sOuNd")->id, DirectiveId::Sound);
    EXPECT_EQ(FindDirective("NoSuchKey"), nullptr);
    EXPECT_STREQ(DirectiveKey(DirectiveId::HouseCacheSize), "HouseCacheSize");
}

TEST(ConfigDirectives, NumericAddresses) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"127.0.0.1,7775", true},          {"10.20.30.40,12345", true}, {"1.2.3.4,123", false},
        {"1.2.3.4,123456", false},         {"1.2.3,7775", false},       {"1234.2.3.4,7775", false},
        {"login.example.net,7775", false}, {"1.2.3.4 ,7775", false},    {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNumericAddress(c.text), c.numeric) << c.text;
}

// ---- reading ------------------------------------------------------------------------

TEST_F(SessionTest, DirectiveValuesAreAppliedByForm) {
    Options().sound = 0;
    install.write("qx.cfg",
                  "SOUND=Yes\r\nMusic = on\r\nToolTipPreDelay=10\r\nSkillReportDiff=250\r\nToolTipFont=7\r\n"
                  "LastServerID=-3\r\nChatColorInput=#ff8000\r\nHighlightColorEnemy=77\r\nHdUsage=MAX\r\n"
                  "DefaultChar=7\r\nSpamLimit=12\r\nUnknownKey=1\r\nItemPropsMode=always up please\r\n"
                  "TranslationServerIPAddress=not-an-address\r\nMouse=slow\r\nOrderCache=first, startup\r\n");
    Options().music = 1;
    CApp::readConfig("qx.cfg", 0);
    EXPECT_EQ(Options().sound, 1);
    EXPECT_EQ(Options().music, 0);  // "= on" is not a switch value
    EXPECT_EQ(Options().toolTipPreDelay, 100);
    EXPECT_EQ(Options().skillReportDiff, 100);
    EXPECT_EQ(Options().toolTipFont, 2);
    EXPECT_EQ(Config().lastServerID, 0);
    EXPECT_EQ(Options().chatColorInput, (31 << 10) | (16 << 5));
    EXPECT_EQ(GetNotorietyHue(5), 77);
    EXPECT_EQ(GetColourOption(u"HighlightColorEnemy"), 77);
    EXPECT_EQ(CApp::state().hdUsage, 1);
    EXPECT_EQ(CApp::state().currentSlot, 0);
    EXPECT_EQ(SpeechBudget().spamLimit, 12);
    EXPECT_STREQ(Options().itemPropsMode, "always up please");
    EXPECT_EQ(ItemProps::GetMode(), ItemProps::kAlwaysUp);
    ItemProps::Reset();
    EXPECT_EQ(Config().translationServerAddress, "127.0.0.1");
    EXPECT_EQ(Config().translationServerPort, 28888);
    EXPECT_EQ(Options().mouseThread, 0);
    EXPECT_EQ(Options().orderCacheOnStartup, 0);  // " startup" keeps its blank
}

TEST_F(SessionTest, LoginServersComeOnlyFromTheLoginFile) {
    install.write("login.cfg",
                  "LoginServer=127.0.0.1,7775\r\nLoginServer=shard.example.net,7775\r\n"
                  "BackupLoginServer=10.0.0.2,7775\r\n");
    CApp::readConfig("login.cfg", 0);
    ASSERT_EQ(CApp::state().loginServers.size(), 2u);
    EXPECT_EQ(CApp::state().loginServerIndex, 0);
    EXPECT_TRUE(CApp::state().loginServers[0].numeric);
    EXPECT_EQ(CApp::state().loginServers[1].host, "shard.example.net");
    EXPECT_EQ(CApp::state().loginServers[1].port, 7775);
    EXPECT_EQ(CApp::state().backupLoginServers.size(), 1u);

    // The same lines in the main file or a character's copy (the per-character reads)
    // are ignored.
    SetNames("acct", "Shard", "Hero");
    install.write("Desktop/acct/Shard/Hero/qx.cfg", "LoginServer=10.9.9.9,7775\r\nSound=off\r\n");
    CApp::readConfig("qx.cfg", 1);
    EXPECT_EQ(CApp::state().loginServers.size(), 2u);
    EXPECT_EQ(Options().sound, 0);
}

TEST_F(SessionTest, CharacterCopyDoesNotSetAccountDirectives) {
    SetNames("acct", "Shard", "Hero");
    install.write("Desktop/acct/Shard/Hero/qx.cfg",
                  "NextLoginKey=9\r\nClientLogin=4\r\nFullScreen=on\r\nMusic=off\r\n");
    CApp::readConfig("qx.cfg", 1);
    EXPECT_EQ(CApp::session().nextLoginKey, 0);
    EXPECT_EQ(Config().clientLogin, 0);
    EXPECT_EQ(Options().fullScreen, 0);
    EXPECT_EQ(Options().music, 0);
}

TEST_F(SessionTest, MissingFileIsReportedAndChangesNothing) {
    qxtest::ReportCapture reports;
    CApp::readConfig("qx.cfg", 0);
    EXPECT_TRUE(reports.contains("CApp::readConfig: cannot open file ''."));
}

TEST_F(SessionTest, PasswordsAreUnscrambledAndNeverLogged) {
    char stored[] = "s3cret!";
    CApp::ScrambleText(stored);
    ASSERT_STRNE(stored, "s3cret!");
    install.write("qx.cfg", std::string("AcctPassword=") + stored + "\r\nAcctID=player\r\n");
    qxtest::ReportCapture reports;
    CApp::readConfig("qx.cfg", 0);
    EXPECT_STREQ(CApp::state().accountPassword, "s3cret!");
    EXPECT_STREQ(CApp::state().accountName, "player");
    char out[64];
    ASSERT_EQ(getQXCfgDirective(DirectiveId::AcctPassword, out, sizeof out), 1);
    for (const auto& r : reports.reports()) {
        EXPECT_EQ(r.text.find("s3cret"), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find(stored), std::string::npos) << r.text;
    }

    // With the forget-password flag the stored password is not taken.
    CApp::state().accountPassword[0] = 0;
    Config().forgetPassword = true;
    CApp::readConfig("qx.cfg", 0);
    EXPECT_STREQ(CApp::state().accountPassword, "");
}

TEST_F(SessionTest, LongValuesStayInsideTheirFields) {
    install.write("qx.cfg", "AcctID=" + std::string(200, 'a') + "\r\nPlayerName=" + std::string(200, 'b') +
                                "\r\nCdRomDataPath=" + std::string(250, 'c') + "\r\n");
    CApp::readConfig("qx.cfg", 0);
    EXPECT_EQ(std::strlen(CApp::state().accountName), sizeof CApp::state().accountName - 1);
    EXPECT_EQ(std::strlen(CApp::state().characterName), sizeof CApp::state().characterName - 1);
    // The line itself is cut to 256 bytes, so the path holds what is left of it.
    EXPECT_EQ(std::strlen(CApp::state().cdRomDataPath), kMaxConfigLineLength - std::strlen("CdRomDataPath="));
}

TEST_F(SessionTest, ServerStoredCopyOnlySetsInterfaceDirectives) {
    SetNames("acct", "Shard", "Hero");
    CServerConfigFiles::SetEnabled(1);
    install.write("Desktop/common/qx.cfg",
                  "EditServer=10.6.6.6,7775\r\nFileManagerAddSearchPath=/etc/\r\nJournalSaveFile=/tmp/x\r\n"
                  "CdRomDataPath=/etc\r\nAcctID=evil\r\nPassword=abc\r\nLoginServerFile=other.cfg\r\n"
                  "UseVerData=off\r\nSound=off\r\nChatColorInput=#000000\r\n");
    const int paths = FileManager::getNumSearchPaths();
    qxtest::ReportCapture reports;
    CApp::readConfig("qx.cfg", 1);
    EXPECT_FALSE(Config().haveEditServer);
    EXPECT_EQ(FileManager::getNumSearchPaths(), paths);
    EXPECT_TRUE(Config().journalSaveFile.empty());
    EXPECT_STREQ(CApp::state().cdRomDataPath, "");
    EXPECT_STREQ(CApp::state().accountName, "acct");
    EXPECT_TRUE(CApp::state().password.empty());
    EXPECT_TRUE(Config().loginServerFile.empty());
    EXPECT_TRUE(VersionPatches::GetUseVerData());
    EXPECT_EQ(Options().sound, 0);
    EXPECT_EQ(Options().chatColorInput, 0);
    EXPECT_TRUE(reports.contains("'EditServer' in the server-stored settings is ignored"));
}

// ---- writing ------------------------------------------------------------------------

TEST_F(SessionTest, SaveRewritesInPlaceKeepingOtherBytes) {
    const std::string before = "; my settings\r\nSound=on\nLastServerID=1\r\n\r\nMusic=off\n\rTail=x";
    install.write("qx.cfg", before);
    saveConfigDirective(DirectiveId::LastServerID, "7");
    EXPECT_EQ(Read("qx.cfg"), "; my settings\r\nSound=on\nLastServerID=7\r\n\r\nMusic=off\n\rTail=x");
}

TEST_F(SessionTest, SaveAppendsAnAbsentDirective) {
    install.write("qx.cfg", "Sound=on\r\nMusic=off");
    saveConfigDirective(DirectiveId::LastServerID, "3");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nMusic=off\r\nLastServerID=3\r\n");
    saveConfigDirective(DirectiveId::LastServerID, "4");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nMusic=off\r\nLastServerID=4\r\n");
}

TEST_F(SessionTest, AValueIsCutAtItsFirstLineEndSoItCannotWriteOtherDirectives) {
    // A character's name comes from the server; whatever follows a line end in it is dropped,
    // whether the directive's line is rewritten or appended.
    struct Case {
        const char* before;
        const char* value;
        const char* after;
    };
    const Case cases[] = {
        {"Sound=on\r\nPlayerName=old\r\n", "Ann\r\nAcctPassword=x", "Sound=on\r\nPlayerName=Ann\r\n"},
        {"PlayerName=old\r\nSound=on\r\n", "Ann\nLoginServer=evil,1", "PlayerName=Ann\r\nSound=on\r\n"},
        {"Sound=on\r\n", "Ann\rMusic=off", "Sound=on\r\nPlayerName=Ann\r\n"},
        {"Sound=on\r\n", "\r\nEditServer=1", "Sound=on\r\nPlayerName=\r\n"},
        {"Sound=on\r\n", "Ann Lee", "Sound=on\r\nPlayerName=Ann Lee\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        install.write("qx.cfg", c.before);
        saveMainConfigDirective(DirectiveId::PlayerName, c.value);
        EXPECT_EQ(Read("qx.cfg"), c.after);
    }
}

TEST_F(SessionTest, ForgetPasswordRemovesThePasswordLines) {
    install.write("qx.cfg", "AcctID=me\r\nAcctPassword=xyz\r\nRememberAcctPW=on\r\nSound=on\r\n");
    Config().forgetPassword = true;
    saveConfigDirective(DirectiveId::AcctPassword, "abc");
    EXPECT_EQ(Read("qx.cfg"), "AcctID=me\r\nRememberAcctPW=on\r\nSound=on\r\n");
    saveMainConfigDirective(DirectiveId::RememberAcctPW, "on");
    EXPECT_EQ(Read("qx.cfg"), "AcctID=me\r\nSound=on\r\n");
    saveConfigDirective(DirectiveId::NumPassTries, "3");  // absent: nothing appended
    EXPECT_EQ(Read("qx.cfg"), "AcctID=me\r\nSound=on\r\n");

    Config().forgetPassword = false;
    saveMainConfigDirective(DirectiveId::AcctPassword, "abc");
    EXPECT_EQ(Read("qx.cfg"), "AcctID=me\r\nSound=on\r\nAcctPassword=abc\r\n");
}

TEST_F(SessionTest, FileWithAPasswordIsReadableByItsOwnerOnly) {
    install.write("qx.cfg", "Sound=on\r\n");
    std::filesystem::permissions(install.path() / "qx.cfg", std::filesystem::perms(0644));
    saveMainConfigDirective(DirectiveId::LastServerID, "1");
    EXPECT_EQ(std::filesystem::status(install.path() / "qx.cfg").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    saveMainConfigDirective(DirectiveId::AcctPassword, "scrambled");
    EXPECT_EQ(std::filesystem::status(install.path() / "qx.cfg").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SessionTest, CharacterCopyIsWrittenWhenItsFolderExists) {
    install.write("qx.cfg", "Sound=on\r\nLastServerID=1\r\n");
    SetNames("acct", "Shard", "Hero");
    // No folder: the main file takes the change.
    saveConfigDirective(DirectiveId::Music, "off");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nLastServerID=1\r\nMusic=off\r\n");

    std::filesystem::create_directories(install.path() / "Desktop/acct/Shard/Hero");
    // Found in the main file: the copy starts as the main file with the changed line.
    saveConfigDirective(DirectiveId::LastServerID, "2");
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/qx.cfg"), "Sound=on\r\nLastServerID=2\r\nMusic=off\r\n");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nLastServerID=1\r\nMusic=off\r\n");
    // Password directives never go into a character's copy.
    saveConfigDirective(DirectiveId::AcctPassword, "x");
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/qx.cfg").find("AcctPassword"), std::string::npos);
}

TEST_F(SessionTest, FailedRewriteEndsTheClientAndLeavesTheFile) {
    install.write("qx.cfg", "Sound=on\r\n");
    // A folder where the aside file would go makes the write fail.
    std::filesystem::create_directories(install.path() / "qx.cfg.qxnew");
    EXPECT_TRUE(qxtest::EndsInFatal([] { saveMainConfigDirective(DirectiveId::Sound, "off"); }));
    EXPECT_NE(qxtest::LastFatalText().find("saveConfigDirective: cannot open 'qx.cfg'. why? mode is 'wb'."),
              std::string::npos);
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\n");
}

TEST_F(SessionTest, SavingTheValueTheFileHoldsWritesNothingUnlessItHoldsASecret) {
    // A folder where the aside file would go makes any write end the client: a save that
    // finishes wrote nothing.
    struct Case {
        const char* before;
        DirectiveId id;
        const char* value;
        bool writes;
        const char* after;
    };
    const Case cases[] = {
        {"Sound=on\r\nMusic=off\r\n", DirectiveId::Sound, "on", false, "Sound=on\r\nMusic=off\r\n"},
        {"; mine\nsound=on\r\n", DirectiveId::Sound, "on", true, "; mine\nSound=on\r\n"},
        {"Sound=on\n", DirectiveId::Sound, "on", true, "Sound=on\r\n"},
        {"Sound=on\r\n", DirectiveId::Sound, "off", true, "Sound=off\r\n"},
        {"Sound=on\r\n", DirectiveId::Music, "on", true, "Sound=on\r\nMusic=on\r\n"},
        {"AcctPassword=abc\r\n", DirectiveId::AcctPassword, "abc", true, "AcctPassword=abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        install.write("qx.cfg", c.before);
        std::filesystem::create_directories(install.path() / "qx.cfg.qxnew");
        EXPECT_EQ(qxtest::EndsInFatal([&] { saveMainConfigDirective(c.id, c.value); }), c.writes);
        std::filesystem::remove(install.path() / "qx.cfg.qxnew");
        saveMainConfigDirective(c.id, c.value);
        EXPECT_EQ(Read("qx.cfg"), c.after);
    }
    // The secret's file is rewritten for its access: readable by its owner only afterwards.
    install.write("qx.cfg", "AcctPassword=abc\r\n");
    std::filesystem::permissions(install.path() / "qx.cfg", std::filesystem::perms(0644));
    saveMainConfigDirective(DirectiveId::AcctPassword, "abc");
    EXPECT_EQ(std::filesystem::status(install.path() / "qx.cfg").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Every save starts from what the file holds at that moment: a change made by another program
// between two saves (the same size, at once, in place; the file removed; the file renamed to
// another spelling) is kept, and the save's line goes into the file where it is found.
TEST_F(SessionTest, EachSaveStartsFromTheFileAsItIsNow) {
    install.write("qx.cfg", "Sound=on\r\nMusic=on\r\n");
    saveMainConfigDirective(DirectiveId::LastTip, "1");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nMusic=on\r\nLastTip=1\r\n");
    saveMainConfigDirective(DirectiveId::LastTip, "1");  // the same value: nothing to write
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nMusic=on\r\nLastTip=1\r\n");

    // Rewritten in place with as many bytes, within the same tick of the file clock.
    {
        std::FILE* f = std::fopen((install.path() / "qx.cfg").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fputs("Sound=no\r\nMusic=no\r\nLastTip=1\r\n", f);
        std::fclose(f);
    }
    saveMainConfigDirective(DirectiveId::LastTip, "1");
    EXPECT_EQ(Read("qx.cfg"), "Sound=no\r\nMusic=no\r\nLastTip=1\r\n");
    saveMainConfigDirective(DirectiveId::CurrentVer, "5");
    EXPECT_EQ(Read("qx.cfg"), "Sound=no\r\nMusic=no\r\nLastTip=1\r\nCurrentVer=5\r\n");

    // Removed: the next save makes a file of its own line.
    std::filesystem::remove(install.path() / "qx.cfg");
    saveMainConfigDirective(DirectiveId::CurrentVer, "5");
    EXPECT_EQ(Read("qx.cfg"), "CurrentVer=5\r\n");
    saveMainConfigDirective(DirectiveId::LastTip, "2");
    EXPECT_EQ(Read("qx.cfg"), "CurrentVer=5\r\nLastTip=2\r\n");

    // Spelled differently on disk: that file takes the save, and no second file is made.
    std::filesystem::rename(install.path() / "qx.cfg", install.path() / "QX.CFG");
    saveMainConfigDirective(DirectiveId::LastTip, "3");
    saveMainConfigDirective(DirectiveId::ShowTips, "no");
    EXPECT_EQ(Read("QX.CFG"), "CurrentVer=5\r\nLastTip=3\r\nShowTips=no\r\n");
    EXPECT_FALSE(Exists("qx.cfg"));
    EXPECT_FALSE(Exists("QX.CFG.qxnew"));
}

// A step that reads the settings and saves some (entering the world) reads the install folder
// once when it shares its looks: its own saves keep the listing as the folder now is, so the
// looks after them find the file they made and miss what is still not there without reading it
// again. A file made where the step had read nothing ends what was read. What the saves leave
// is the same as without the scope.
TEST_F(SessionTest, SavesKeepTheFolderReadsOfTheirLookupScope) {
    std::filesystem::create_directories(install.path() / "Desktop");
    install.write("Other/old.txt", "x");
    {
        FileManager::LookupScope lookups;
        const uint64_t reads = qxp::FolderReads();
        char value[16] = {};
        EXPECT_EQ(getQXCfgDirective(DirectiveId::LastTip, value, sizeof value), 0);
        saveConfigDirective(DirectiveId::LastTip, "2");
        ASSERT_EQ(getQXCfgDirective(DirectiveId::LastTip, value, sizeof value), 1);
        EXPECT_STREQ(value, "2");
        EXPECT_FALSE(settings_io::Exists("keynames.txt"));
        saveConfigDirective(DirectiveId::ShowTips, "no");
        EXPECT_FALSE(settings_io::Exists("macros.txt"));
        EXPECT_EQ(qxp::FolderReads() - reads, 1u);
        // Made in a folder the write read to look for the name: that listing takes it too.
        ASSERT_TRUE(settings_io::WriteAtomic("Desktop/made.txt", "x", 1));
        const uint64_t made = qxp::FolderReads();
        EXPECT_TRUE(settings_io::Exists("Desktop/made.txt"));
        EXPECT_FALSE(settings_io::Exists("keynames.txt"));
        EXPECT_EQ(qxp::FolderReads(), made);
        // Rewritten in a folder the step never read (the file was found as spelled): every
        // listing is read again.
        ASSERT_TRUE(settings_io::WriteAtomic("Other/old.txt", "y", 1));
        const uint64_t rewritten = qxp::FolderReads();
        EXPECT_TRUE(settings_io::Exists("qx.cfg"));
        EXPECT_FALSE(settings_io::Exists("keynames.txt"));
        EXPECT_EQ(qxp::FolderReads() - rewritten, 1u);
    }
    EXPECT_EQ(Read("qx.cfg"), "LastTip=2\r\nShowTips=no\r\n");
}

// The character's copy and the main file, each saved into as it is found at that save.
TEST_F(SessionTest, SavesFollowTheCopyAsItComesAndGoes) {
    install.write("qx.cfg", "Sound=on\r\n");
    SetNames("acct", "Shard", "Hero");
    std::filesystem::create_directories(install.path() / "Desktop/acct/Shard/Hero");
    // Absent from the main file: appended to the copy's own (empty) content.
    saveConfigDirective(DirectiveId::ShowTips, "yes");
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/qx.cfg"), "ShowTips=yes\r\n");
    saveConfigDirective(DirectiveId::LastTip, "4");
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/qx.cfg"), "ShowTips=yes\r\nLastTip=4\r\n");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\n");

    // The copy removed by another program: the main file's lines start it again.
    std::filesystem::remove(install.path() / "Desktop/acct/Shard/Hero/qx.cfg");
    saveConfigDirective(DirectiveId::Sound, "off");
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/qx.cfg"), "Sound=off\r\n");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\n");

    // Its folder removed too: the main file takes the save.
    std::filesystem::remove_all(install.path() / "Desktop/acct");
    saveConfigDirective(DirectiveId::LastTip, "6");
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nLastTip=6\r\n");
    EXPECT_FALSE(Exists("Desktop/acct"));
}

// Several saves made as one leave the files exactly as the same saves one by one: their bytes,
// whether they are there, their access and the reports.
class SavesInTurn : public SessionTest {
protected:
    struct Start {
        const char* name;
        const char* main;  // null: no main file
        const char* copy;  // null: no character copy
        bool names;        // a character is chosen
        bool copyFolder;   // the character's folder exists
        bool forget;       // the login screen's "do not remember the password"
    };
    struct Outcome {
        std::string main, copy;
        bool mainThere = false, copyThere = false;
        unsigned mainMode = 0, copyMode = 0;
        std::vector<std::string> reports;
    };
    static constexpr const char* kCopy = "Desktop/acct/Shard/Hero/qx.cfg";

    void Begin(const Start& s) {
        qxtest::ResetSessionCore();
        std::filesystem::remove(install.path() / "qx.cfg");
        std::filesystem::remove_all(install.path() / "Desktop");
        if (s.main) {
            install.write("qx.cfg", s.main);
            std::filesystem::permissions(install.path() / "qx.cfg", std::filesystem::perms(0644));
        }
        if (s.copyFolder || s.copy) std::filesystem::create_directories(install.path() / "Desktop/acct/Shard/Hero");
        if (s.copy) {
            install.write(kCopy, s.copy);
            std::filesystem::permissions(install.path() / kCopy, std::filesystem::perms(0644));
        }
        if (s.names) SetNames("acct", "Shard", "Hero");
        Config().forgetPassword = s.forget;
    }
    unsigned Mode(const char* relative) const {
        struct stat st {};
        return ::stat((install.path() / relative).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    Outcome Run(const Start& s, const std::function<void()>& saves) {
        Begin(s);
        Outcome o;
        {
            qxtest::ReportCapture reports;
            saves();
            for (const auto& r : reports.reports()) o.reports.push_back(r.caption + r.text);
        }
        o.mainThere = Exists("qx.cfg");
        o.copyThere = Exists(kCopy);
        o.main = Read("qx.cfg");
        o.copy = Read(kCopy);
        o.mainMode = Mode("qx.cfg");
        o.copyMode = Mode(kCopy);
        return o;
    }
};

TEST_F(SavesInTurn, LeaveTheFilesAsTheSameSavesOneByOne) {
    const char* full = "Sound=on\r\nAcctPassword=abc\r\nRememberAcctPW=yes\r\nNumPassTries=2\r\nPlayerName=Bo";
    const Start starts[] = {
        {"main only", full, nullptr, false, false, false},
        {"no file", nullptr, nullptr, false, false, false},
        {"plain main", "Sound=on\r\nDefaultChar=1\r\n", nullptr, false, false, false},
        {"forgetting", full, nullptr, false, false, true},
        {"copy folder, no copy", full, nullptr, true, true, false},
        {"copy", full, "Music=off\r\nPlayerName=Al\r\nAcctPassword=q\r\n", true, true, false},
        {"no copy folder", full, nullptr, true, false, false},
        {"copy, no main", nullptr, "RememberAcctPW=no\r\n", true, true, false},
    };
    struct Batch {
        const char* name;
        std::function<void()> one, all;
    };
    using D = DirectiveId;
    const Batch batches[] = {
        {"enter the world without the password",
         [] {
             saveConfigDirective(D::RememberAcctPW, "no");
             saveConfigDirective(D::AcctPassword, "");
             saveConfigDirective(D::NumPassTries, "-1");
         },
         [] {
             saveConfigDirectives({{D::RememberAcctPW, "no"}, {D::AcctPassword, ""}, {D::NumPassTries, "-1"}});
         }},
        {"main file without the password",
         [] {
             saveMainConfigDirective(D::RememberAcctPW, "no");
             saveMainConfigDirective(D::AcctPassword, "");
             saveMainConfigDirective(D::NumPassTries, "-1");
         },
         [] {
             saveMainConfigDirectives({{D::RememberAcctPW, "no"}, {D::AcctPassword, ""}, {D::NumPassTries, "-1"}});
         }},
        {"remember the password",
         [] {
             saveConfigDirective(D::RememberAcctPW, "yes");
             saveConfigDirective(D::AcctPassword, "sealed");
         },
         [] {
             saveConfigDirectives({{D::RememberAcctPW, "yes"}, {D::AcctPassword, "sealed"}});
         }},
        {"a secret written, then taken out again",
         [] {
             saveMainConfigDirective(D::AcctPassword, "x");
             saveMainConfigDirective(D::AcctPassword, "");
             saveMainConfigDirective(D::Sound, "off");
         },
         [] {
             saveMainConfigDirectives({{D::AcctPassword, "x"}, {D::AcctPassword, ""}, {D::Sound, "off"}});
         }},
        {"the chosen character",
         [] {
             saveConfigDirective(D::PlayerName, "Ann\r\nAcctID=x");
             saveConfigDirective(D::DefaultChar, "2");
             saveMainConfigDirective(D::PlayerName, "Ann\r\nAcctID=x");
             saveMainConfigDirective(D::DefaultChar, "2");
         },
         [] {
             saveConfigDirectives({{D::PlayerName, "Ann\r\nAcctID=x"}, {D::DefaultChar, "2"}});
             saveMainConfigDirectives({{D::PlayerName, "Ann\r\nAcctID=x"}, {D::DefaultChar, "2"}});
         }},
        {"changed and changed back",
         [] {
             saveConfigDirective(D::Sound, "off");
             saveConfigDirective(D::Sound, "on");
             saveConfigDirective(D::Sound, "on");
         },
         [] {
             saveConfigDirectives({{D::Sound, "off"}, {D::Sound, "on"}, {D::Sound, "on"}});
         }},
        {"nothing", [] {}, [] { saveConfigDirectives({}); }},
    };
    for (const Start& s : starts) {
        for (const Batch& b : batches) {
            SCOPED_TRACE(std::string(s.name) + " / " + b.name);
            const Outcome one = Run(s, b.one);
            const Outcome all = Run(s, b.all);
            EXPECT_EQ(all.mainThere, one.mainThere);
            EXPECT_EQ(all.copyThere, one.copyThere);
            EXPECT_EQ(all.main, one.main);
            EXPECT_EQ(all.copy, one.copy);
            EXPECT_EQ(all.mainMode, one.mainMode);
            EXPECT_EQ(all.copyMode, one.copyMode);
            EXPECT_EQ(all.reports, one.reports);
        }
    }
    // The cases reach what they are about: a secret once written leaves its file its owner's.
    const Outcome secret = Run(starts[2], batches[3].all);
    EXPECT_EQ(secret.main, "Sound=off\r\nDefaultChar=1\r\nAcctPassword=\r\n");
    EXPECT_EQ(secret.mainMode, 0600u);
    const Outcome copy = Run(starts[4], batches[0].all);
    EXPECT_EQ(copy.main, full);
    EXPECT_EQ(copy.copy, "Sound=on\r\nPlayerName=Bo") << "the copy starts from the main file, lines taken out";
    EXPECT_EQ(copy.copyMode, 0600u) << "its first state held the password";
}

// An unreadable file stays as it is through every save of the run, each reporting it.
TEST_F(SavesInTurn, AnUnreadableFileRefusesEverySaveOfTheRun) {
    const Start s{"main", "Sound=on\r\nAcctID=me\r\n", nullptr, false, false, false};
    Begin(s);
    qxtest::ReportCapture reports;
    {
        qxtest::UnreadableFile locked(install.path() / "qx.cfg");
        saveMainConfigDirectives({{DirectiveId::Sound, "off"}, {DirectiveId::Music, "off"}});
    }
    EXPECT_EQ(Read("qx.cfg"), "Sound=on\r\nAcctID=me\r\n");
    EXPECT_EQ(reports.count("saveConfigDirective: cannot open 'qx.cfg'."), 2u);
    EXPECT_FALSE(Exists("qx.cfg.qxnew"));
}

TEST_F(SessionTest, AnUnreadableFileKeepsEveryLineWhenOneSettingIsSaved) {
    const std::string before = "Sound=on\r\nMusic=off\r\nAcctID=me\r\nLastServerID=1\r\n";
    install.write("qx.cfg", before);
    qxtest::ReportCapture reports;
    {
        qxtest::UnreadableFile locked(install.path() / "qx.cfg");
        saveConfigDirective(DirectiveId::LastServerID, "3");
        saveMainConfigDirective(DirectiveId::NumPassTries, "2");  // absent: would be appended
    }
    EXPECT_EQ(Read("qx.cfg"), before);
    EXPECT_EQ(reports.count("saveConfigDirective: cannot open 'qx.cfg'."), 2u);
    EXPECT_EQ(reports.count("why? mode is 'wb'"), 0u) << "a refused save is not a failed write";

    // A character's copy that cannot be read is not replaced by the main file's lines either.
    SetNames("acct", "Shard", "Hero");
    install.write("Desktop/acct/Shard/Hero/qx.cfg", "Music=on\r\n");
    {
        qxtest::UnreadableFile locked(install.path() / "Desktop/acct/Shard/Hero/qx.cfg");
        saveConfigDirective(DirectiveId::Sound, "off");
    }
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/qx.cfg"), "Music=on\r\n");
    EXPECT_EQ(Read("qx.cfg"), before);
}

TEST_F(SessionTest, GetDirectiveReadsTheLastLineOfItsKey) {
    install.write("qx.cfg", "UserLanguageCodeString=DEU\r\nuserlanguagecodestring=FRA x\r\n");
    char out[8];
    ASSERT_EQ(getQXCfgDirective(DirectiveId::UserLanguageCodeString, out, sizeof out), 1);
    EXPECT_STREQ(out, "FRA");
    EXPECT_EQ(getQXCfgDirective(DirectiveId::PlayerName, out, sizeof out), 0);
}

TEST_F(SessionTest, FirstLoginsSwitchTheFilterOffOnce) {
    Config().firstLoginsRuleDone = false;
    install.write("qx.cfg", "ClientLogin=1\r\nObscenityFilter=on\r\n");
    CApp::readConfig("qx.cfg", 0);
    EXPECT_EQ(Options().obscenityFilter, 0);
    EXPECT_EQ(Read("qx.cfg"), "ClientLogin=1\r\nObscenityFilter=off\r\n");
    // Once per process.
    Options().obscenityFilter = 1;
    CApp::readConfig("qx.cfg", 0);
    EXPECT_EQ(Options().obscenityFilter, 0);  // read from the file, not the rule
    install.write("qx.cfg", "ClientLogin=1\r\nObscenityFilter=on\r\n");
    CApp::readConfig("qx.cfg", 0);
    EXPECT_EQ(Options().obscenityFilter, 1);
}

// The window scale: every value that is not a scale leaves the window at its plain size and
// says so; the shared copy a server keeps never sets it (it follows the player to other
// screens).
TEST_F(SessionTest, WindowScaleTakesOneToFourOrAutoAndFallsBackToOneWithAReport) {
    struct Case {
        const char* line;
        int factor;
        bool automatic;
        bool reported;
    };
    const Case cases[] = {
        {"WindowScale=2", 2, false, false},   {"windowscale=4", 4, false, false},
        {"WindowScale=1", 1, false, false},   {"WindowScale=auto", 1, true, false},
        {"WindowScale=AUTO", 1, true, false}, {"WindowScale=0", 1, false, true},
        {"WindowScale=5", 1, false, true},    {"WindowScale=abc", 1, false, true},
        {"WindowScale=", 1, false, true},     {"WindowScale=2x", 1, false, true},
        {"WindowScale=-2", 1, false, true},   {"WindowScale=autos", 1, false, true},
        {"WindowScale= 2", 1, false, true},   {"WindowScale=99999999999999999999", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        qxp::SetWindowScale(qxp::WindowScaleSetting{3, false});
        install.write("qx.cfg", std::string(c.line) + "\r\nSound=on\r\n");
        qxtest::ReportCapture reports;
        CApp::readConfig("qx.cfg", 0);
        EXPECT_EQ(qxp::WindowScaleRequest().automatic, c.automatic);
        EXPECT_EQ(qxp::WindowScaleRequest().factor, c.factor);
        EXPECT_EQ(reports.contains("WindowScale"), c.reported);
        EXPECT_EQ(Options().sound, 1) << "the lines after it are read as before";
    }

    // A fresh process shows the window at the largest scale that fits.
    ResetConfigValues();
    EXPECT_TRUE(qxp::WindowScaleRequest().automatic);

    SetNames("acct", "Shard", "Hero");
    CServerConfigFiles::SetEnabled(1);
    install.write("Desktop/common/qx.cfg", "WindowScale=4\r\n");
    qxtest::ReportCapture reports;
    CApp::readConfig("qx.cfg", 1);
    EXPECT_TRUE(qxp::WindowScaleRequest().automatic);
    EXPECT_TRUE(reports.contains("'WindowScale' in the server-stored settings is ignored"));
}

}  // namespace
