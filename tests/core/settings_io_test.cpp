#include "core/settings_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/file_manager.h"
#include "core/word_lists.h"
#include "install_fixture.h"
#include "login/acct_login_gump.h"
#include "mkdata/mkdata_writers.h"
#include "support/report_capture.h"

namespace {

class SettingsLoad : public testing::Test {
protected:
    void SetUp() override { FileManager::startup(); }
    void TearDown() override { FileManager::shutdown(); }
    qxtest::CoreInstall inst;
};

TEST_F(SettingsLoad, ReadsWholeFilesOfAnySizeWithoutAShortRead) {
    std::string big(10000, '\0');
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
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(settings_io::Load("ignore.lst", bytes));
    EXPECT_TRUE(reports.reports().empty());
    EXPECT_EQ(FileManager::getNumOpenFiles(), 0);
}

TEST_F(SettingsLoad, NamesAreFoundAsTheFileManagerFindsThem) {
    inst.install.write("Desktop/Acct/QXBSCENE.LST", "words");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(settings_io::Load("desktop\\acct\\qxbscene.lst", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "words");
}

TEST_F(SettingsLoad, WrittenInstallHoldsThePlayersStartingFiles) {
    ASSERT_TRUE(mkdata::WriteInstall(inst.install.str()));
    qxtest::ReportCapture reports;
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

}  // namespace
