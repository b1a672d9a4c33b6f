/*
 * Exercises the application's session code against small install folders: the map file mask, path
 * building, character hues loaded and saved, and the settings read at startup. Tests using the
 * session fixture write files into its install folder, call CApp or a path helper, then compare
 * the returned value, CApp::state() or the bytes saved on disk. That state is shared within a
 * test, so later steps build on the names, slot and files set by earlier ones.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "core/char_data.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/shard_defaults.h"
#include "support/session_fixture.h"
#include "support/report_capture.h"

namespace {

using qxtest::SessionTest;

// Builds the 20 bytes of a hue file: five 16-bit speech hues, low byte first, then five emote
// hues. Slot i gets base + i, so a loaded value tells both which file and which slot it came from:
// 304 is base 300 in slot 4.
std::vector<uint8_t> CharData(uint16_t speechBase, uint16_t emoteBase) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 5; ++i) {
        b.push_back(static_cast<uint8_t>((speechBase + i) & 0xff));
        b.push_back(static_cast<uint8_t>((speechBase + i) >> 8));
    }
    for (int i = 0; i < 5; ++i) {
        b.push_back(static_cast<uint8_t>((emoteBase + i) & 0xff));
        b.push_back(static_cast<uint8_t>((emoteBase + i) >> 8));
    }
    return b;
}

TEST_F(SessionTest, MapFileMaskFollowsTheMapFiles) {
    install.write("map0.mul", "x");
    install.write("map2.mul", "x");
    install.write("map3.mul", "x");
    // map0.mul accounts for bits 0 and 1 (value 3, as the startup test also expects), map2.mul for
    // 4 and map3.mul for 8, which makes 15 although there is no map1.mul.
    EXPECT_EQ(CApp::ComputeMapFileMask(), 15u);
    std::filesystem::remove(install.path() / "map0.mul");
    std::filesystem::remove(install.path() / "map3.mul");
    EXPECT_EQ(CApp::ComputeMapFileMask(), 4u);
    install.write("MAP1.MUL", "x");  // never tested
    EXPECT_EQ(CApp::ComputeMapFileMask(), 4u);
}

TEST_F(SessionTest, InstallPathsJoinTheFolderAndTheFile) {
    // Folder and name are joined with nothing between them, so the separator has to come from
    // getHDPath itself.
    std::string expected = std::string(FileManager::getHDPath()) + "tiledata.mul";
    EXPECT_EQ(std::string(CApp::MakeInstallPath("tiledata.mul")), expected);
}

TEST(InstallPaths, WithoutAFolderTheWorkingFolderIsUsed) {
    // A file manager left running by another test in the same process would supply a folder and
    // defeat this case.
    ASSERT_FALSE(FileManager::isStarted());
    EXPECT_STREQ(CApp::MakeInstallPath("tiledata.mul"), "./tiledata.mul");
}

TEST_F(SessionTest, CharacterDataComesFromTheRightFile) {
    // No names: the shared file, or the defaults without it.
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().slotSpeechHues[0], kDefaultSlotSpeechHue);
    EXPECT_EQ(CApp::state().slotEmoteHues[4], kDefaultSlotEmoteHue);
    install.write("chardata.mul", CharData(100, 200));
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().speechHue, 100);

    // With names set, the character's own file wins over the shared one, which would have given
    // 104 for slot 4. The expected folder is Jo_Anne_, not the name as typed.
    SetNames("acct", "Shard", "Jo.Anne");
    install.write("Desktop/acct/Shard/Jo_Anne_/chardata.mul", CharData(300, 400));
    CApp::state().currentSlot = 4;
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().speechHue, 304);
    EXPECT_EQ(CApp::state().emoteHue, 404);

    // Once server configuration files are enabled, the common file takes precedence over the
    // character's: 500 + 4 instead of 300 + 4.
    CServerConfigFiles::SetEnabled(1);
    install.write("Desktop/common/chardata.mul", CharData(500, 600));
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().speechHue, 504);

    // A short file gives what it holds.
    install.write("Desktop/common/chardata.mul", std::vector<uint8_t>{7, 0, 8, 0});
    // The four bytes hold speech hues 7 and 8, for slots 0 and 1. The emote hue must be the
    // default and not 601 from the previous load, so old values may not linger behind a short
    // file.
    CApp::state().currentSlot = 1;
    CApp::LoadCharData();
    EXPECT_EQ(CApp::state().speechHue, 8);
    EXPECT_EQ(CApp::state().emoteHue, kDefaultSlotEmoteHue);
}

TEST_F(SessionTest, CharacterDataSavesBesideTheCharacterOrInTheInstallFolder) {
    CApp::state().slotSpeechHues[2] = 0x1234;
    CApp::SaveCharData();
    ASSERT_EQ(Read("chardata.mul").size(), 20u);
    // Slot 2 starts at byte 4, two bytes a slot, and the low byte of 0x1234 comes first.
    EXPECT_EQ(static_cast<uint8_t>(Read("chardata.mul")[4]), 0x34);

    SetNames("acct", "Shard", "Hero");
    std::filesystem::create_directories(install.path() / "Desktop/acct/Shard/Hero");
    CApp::state().slotEmoteHues[0] = 0x0102;
    CApp::SaveCharData();
    std::string saved = Read("Desktop/acct/Shard/Hero/chardata.mul");
    ASSERT_EQ(saved.size(), 20u);
    // Emote hues follow the ten bytes of speech hues, so index 10 is the low byte of slot 0.
    EXPECT_EQ(static_cast<uint8_t>(saved[10]), 0x02);
}

TEST_F(SessionTest, DesktopPathsStayUnderDesktop) {
    SetNames("../..", "..", "../../etc/passwd");
    std::string path = CharacterFilePath("qx.cfg");
    EXPECT_EQ(path.rfind("Desktop/", 0), 0u);
    std::filesystem::path p(path);
    for (const auto& part : p) {
        EXPECT_NE(part.string(), "..") << path;
        EXPECT_NE(part.string(), ".") << path;
    }
    // Desktop, account, shard, character and file make five parts; a slash surviving inside a name
    // would add more.
    EXPECT_EQ(std::distance(p.begin(), p.end()), 5) << path;

    // An empty name and one made of dots both become the fallback component. Slashes inside a
    // longer name turn into underscores while its dots stay.
    SetNames("", "Shard/../../x", "...");
    path = CharacterFilePath("chardata.mul");
    EXPECT_EQ(path,
              std::string("Desktop/") + kFallbackComponent + "/Shard_.._.._x/" + kFallbackComponent + "/chardata.mul");
    EXPECT_EQ(CommonFilePath("qx.cfg"), "Desktop/common/qx.cfg");
    EXPECT_EQ(CommonFilePath("../x"), "Desktop/common/.._x");
}

TEST_F(SessionTest, StartupReadsTheConfigurationAndTheLoginFile) {
    install.write("qx.cfg", "AcctID=tester\r\nDefaultChar=2\r\nLoginServer=10.0.0.9,1\r\nClientLogin=5\r\n");
    install.write("login.cfg", "LoginServer=127.0.0.1,7775\r\n");
    install.write("map0.mul", "x");
    CApp::startup();
    EXPECT_TRUE(CApp::isStarted());
    EXPECT_STREQ(CApp::state().accountName, "tester");
    EXPECT_EQ(CApp::state().currentSlot, 2);
    // qx.cfg names a login server as well, but the list must end with just the one from login.cfg.
    ASSERT_EQ(CApp::state().loginServers.size(), 1u);
    EXPECT_EQ(CApp::state().loginServers[0].host, "127.0.0.1");
    EXPECT_EQ(CApp::session().mapFileMask, 3u);
    EXPECT_STREQ(CApp::state().characterName, "QX Player");
    CApp::startup();  // a second call changes nothing
    EXPECT_EQ(CApp::state().loginServers.size(), 1u);
    CApp::shutdown();
    EXPECT_FALSE(CApp::isStarted());
}

TEST_F(SessionTest, GeneratedInstallSettingsAreRead) {
    ASSERT_TRUE(mkdata::WriteConfigFiles(install.str()));
    ASSERT_TRUE(mkdata::WriteSpeechKeywords(install.str()));
    CApp::readConfig("qx.cfg", 1);
    CApp::readConfig("login.cfg", 0);
    ASSERT_EQ(CApp::state().loginServers.size(), 1u);
    EXPECT_EQ(CApp::state().loginServers[0].host, mkdata::kTestShardAddress);
    EXPECT_EQ(CApp::state().loginServers[0].port, mkdata::kTestShardPort);
    char language[8] = {};
    EXPECT_EQ(getQXCfgDirective(DirectiveId::UserLanguageCodeString, language, sizeof language), 1);
    EXPECT_STREQ(language, "ENU");
    CApp::LoadSpeechKeywords();
    // The count catches a lost or extra record, and entry 4 below catches a list read out of
    // order.
    ASSERT_EQ(WordLists().keywords.size(), mkdata::DefaultSpeechKeywords().size());
    EXPECT_EQ(WordLists().keywords[4].text, "vendor buy");
}

}  // namespace
