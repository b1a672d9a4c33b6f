/*
 * Exercises the options that are looked up by text key: reading, setting, defaults, side effects,
 * reset and the trip through "qx.cfg". The tests plant a value in Options() or CApp::state() and
 * read it by key, or set it by key and look at the variable or its owner. Saving merges the
 * current values into the existing file, so these tests write a file first and compare the text
 * afterwards. The last test covers the reversible scrambling of text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "audio/sound_manager.h"
#include "core/option_tables.h"
#include "graphics/graphic_tables.h"
#include "world/transparency_circle.h"
#include "support/session_fixture.h"
#include "support/report_capture.h"
#include "world/multi_cache.h"

namespace {

using qxtest::SessionTest;

TEST_F(SessionTest, HiddenOptionsAreReachedOnlyWithTheDollar) {
    Options().sound8Bit = 1;
    EXPECT_TRUE(IsBoolOption(u"Sound8Bit$"));
    EXPECT_EQ(GetBoolOption(u"Sound8Bit$"), 1);
    // Without the dollar the key is unknown and reads 0, although the variable behind it holds 1.
    EXPECT_FALSE(IsBoolOption(u"Sound8Bit"));
    EXPECT_EQ(GetBoolOption(u"Sound8Bit"), 0);

    // The override is what the options window sees; the renderer's variable keeps the
    // configured value until the next start.
    ASSERT_EQ(Options().pageFlip, 1);
    SetBoolOption(u"PageFlip$", 0);
    EXPECT_EQ(GetBoolOption(u"PageFlip$"), 0);
    EXPECT_EQ(Options().pageFlip, 1);
    EXPECT_EQ(Options().restartNotice, 1);
    EXPECT_EQ(GetBoolOptionDefault(u"PageFlip$"), 1);

    // The second call is compared with the override, which is already 0, and not with pageFlip,
    // which is still 1. Otherwise it would count as a change and raise the notice again.
    Options().restartNotice = 0;
    SetBoolOption(u"PageFlip$", 0);  // no change, no notice
    EXPECT_EQ(Options().restartNotice, 0);
}

TEST_F(SessionTest, KeysSelectTheFirstRowTheyBegin) {
    EXPECT_TRUE(IsBoolOption(u"Sound"));
    EXPECT_TRUE(IsBoolOption(u"TranslationServer"));
    // One key is the beginning of the other, so the two rows get opposite values to show which of
    // them a lookup found.
    Options().translationServer = 0;
    Options().translationServerAutomatic = 1;
    EXPECT_EQ(GetBoolOption(u"TranslationServer"), 0);
    EXPECT_EQ(GetBoolOption(u"TranslationServerAutomatic"), 1);
    EXPECT_FALSE(IsBoolOption(u"sound"));  // case-sensitive
    // An unknown numeric key reads as 0, the same as a setting that holds 0.
    EXPECT_EQ(GetNumericOption(u"NoSuchKey"), 0);
    EXPECT_EQ(GetNumericOptionDefault(u"HouseCacheSize"), 300);
    EXPECT_EQ(GetFontOptionDefault(u"ChatFontNumber"), 2);
    EXPECT_STREQ(GetChoiceOption(u"NoSuchKey"), "");
    EXPECT_STREQ(GetChoiceOptionDefault(u"ItemPropsMode"), "Follow Mouse");
}

TEST_F(SessionTest, SettingOptionsHasTheirSideEffects) {
    SetBoolOption(u"Sound", 0);
    EXPECT_EQ(Options().sound, 0);
    EXPECT_FALSE(SoundManager::IsEnabled());
    SetBoolOption(u"Sound", 1);
    EXPECT_TRUE(SoundManager::IsEnabled());
    SetNumericOption(u"CircleTransRadius", 80);
    EXPECT_EQ(TransparencyCircle::radius, 80);
    EXPECT_EQ(GetNumericOption(u"CircleTransRadius"), 80);
    CMultiCache::Clear();
    // Eight distinct serials fill the cache past the new limit. Lowering the limit to 5 drops
    // three entries at once, without waiting for the next insert.
    for (uint32_t serial = 1; serial <= 8; ++serial) CMultiCache::Insert(CMultiCacheEntry{1, serial, 0, 0, 0, 0, {}});
    SetNumericOption(u"HouseCacheSize", 5);
    EXPECT_EQ(CMultiCache::Size(), 5);
    CMultiCache::Clear();
    SetFontOption(u"ToolTipFont", 2);
    EXPECT_EQ(Options().toolTipFont, 2);

    // The speech hue is kept twice, as the current hue and in the entry of the current slot, so
    // the slot must be chosen before the hue is set.
    CApp::state().currentSlot = 2;
    SetColourOption(u"%SpeechHue", 1234);
    EXPECT_EQ(CApp::state().speechHue, 1234);
    EXPECT_EQ(CApp::state().slotSpeechHues[2], 1234);
    EXPECT_EQ(GetColourOption(u"%SpeechHue"), 1234);
    SetColourOption(u"%PartyMessageColor", 77);
    EXPECT_EQ(Options().partyMessageColor, 77);
    EXPECT_EQ(CApp::state().partyMessageColor, 77);
    // This default is drawn at random, so only its range of 1 to 1000 can be checked.
    int32_t randomHue = GetColourOptionDefault(u"%EmoteHue");
    EXPECT_GE(randomHue, 1);
    EXPECT_LE(randomHue, 1000);
}

TEST_F(SessionTest, WindowSizeAbove640NeedsTheFullScreenResolution) {
    qxtest::ReportCapture reports;
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800x600");
    EXPECT_STREQ(Options().gamePlayWindowSize, "800x600");
    EXPECT_STREQ(Options().fullScreenRes, "800x600");
    // The request is reported as one that cannot be set, yet both the window size and the
    // full-screen resolution end at 800x600.
    EXPECT_TRUE(reports.contains("cannot set 'GamePlayWindowSize' to '800x600'"));
    EXPECT_EQ(GraphicManager::GetScreenWidth(), 800);
    EXPECT_EQ(GraphicManager::GetScreenHeight(), 600);
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"640x480");
    EXPECT_EQ(GraphicManager::GetScreenWidth(), 640);
}

TEST_F(SessionTest, ResetRestoresDefaultsButKeepsHiddenAndChoices) {
    Options().sound = 0;
    Options().chatColorInput = 5;
    Options().soundVol = 3;
    // This hidden override and the language text below must survive the reset, while the three
    // values above return to their defaults.
    SetBoolOption(u"Use565$", 1);
    std::snprintf(Options().language, sizeof Options().language, "%s", "Deutsch");
    ResetConfigOptions();
    EXPECT_EQ(Options().sound, 1);
    EXPECT_EQ(Options().chatColorInput, Rgb15(0xf0f0f0));
    EXPECT_EQ(Options().soundVol, 255);
    EXPECT_EQ(GetBoolOption(u"Use565$"), 1);
    EXPECT_STREQ(Options().language, "Deutsch");
    // The party colour's default differs from the value a process starts with.
    EXPECT_EQ(Options().partyMessageColor, 144);
}

TEST(OptionLines, OptionLinesAreRecognisedByKey) {
    EXPECT_TRUE(IsConfigOptionLine("Sound=on"));
    EXPECT_TRUE(IsConfigOptionLine("ChatColorInput=#f8f8f8"));
    EXPECT_TRUE(IsConfigOptionLine("Sound8Bit=on"));  // hidden row by its "$" form
    EXPECT_TRUE(IsConfigOptionLine("%SpeechHue=3"));
    // The separator that a save writes ahead of the options counts as an option line itself.
    EXPECT_TRUE(IsConfigOptionLine(";------------------------------"));
    EXPECT_FALSE(IsConfigOptionLine("AcctID=me"));
    EXPECT_FALSE(IsConfigOptionLine("LoginServer=1.2.3.4,7775"));
    // A missing key must not count as a match, although empty text is a prefix of any name.
    EXPECT_FALSE(IsConfigOptionLine("=on"));
    EXPECT_FALSE(IsConfigOptionLine(""));
}

TEST_F(SessionTest, ColoursRoundTripThroughTheSavedFile) {
    install.write("qx.cfg", "AcctID=me\r\nSound=off\r\n");
    SetColourOption(u"ChatColorInput", 0x7FFF);
    SetColourOption(u"HighlightColorEnemy", 1001);
    SaveConfigOptionsOldWay();
    const std::string saved = Read("qx.cfg");
    EXPECT_NE(saved.find("\r\nChatColorInput=#f8f8f8\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nHighlightColorEnemy=1001\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ChatColorName="), std::string::npos);  // unchanged colours are not written
    // Searching backwards from position 0 tests how the text begins. "Sound=off" was never read
    // from the file, so the save replaces it with the current value, on.
    EXPECT_EQ(saved.rfind("AcctID=me\r\n;------------------------------\r\nSound=on\r\n", 0), 0u) << saved;

    // Every non-hue colour written and read back gives the same 15-bit value.
    for (int32_t v : {0x0000, 0x7FFF, 0x1234, 0x4210, 0x001F, 0x7C00, 0x03E0}) {
        ResetOptionValues();
        SetColourOption(u"ChatColorText", v);
        SaveConfigOptionsOldWay();
        // Resetting between save and read makes sure the value can come only from the file. For
        // 0x1234 the channels are 4, 17 and 20; times eight they are written as "#2088a0", and
        // dividing by eight on reading gives them back.
        ResetOptionValues();
        CApp::readConfig("qx.cfg", 0);
        EXPECT_EQ(Options().chatColorText, v) << std::hex << v;
    }
}

TEST_F(SessionTest, SavingRewritesTheMainFileButCreatesNoCharacterCopy) {
    install.write("qx.cfg", "AcctPassword=abc\r\nRememberAcctPW=on\r\nNumPassTries=2\r\nSound=on\r\n\r\n\r\n");
    SetNames("acct", "Shard", "Hero");
    // The folder is made beforehand so that the save can put "chardata.mul" there; only the
    // configuration copy is not created.
    std::filesystem::create_directories(install.path() / "Desktop/acct/Shard/Hero");
    SaveConfigOptions();
    EXPECT_FALSE(Exists("Desktop/acct/Shard/Hero/qx.cfg"));
    const std::string main = Read("qx.cfg");
    // Without the forget-password flag the main file keeps the password lines.
    EXPECT_EQ(main.rfind("AcctPassword=abc\r\nNumPassTries=2\r\n;---", 0), 0u) << main;
    // The remember line is an option, so the old "on" is dropped and the current value is written
    // below the separator.
    EXPECT_NE(main.find("RememberAcctPW=off"), std::string::npos);
    EXPECT_TRUE(Exists("Desktop/acct/Shard/Hero/chardata.mul"));

    // An existing copy is rewritten without any password line.
    install.write("Desktop/acct/Shard/Hero/qx.cfg", "AcctPassword=abc\r\nRememberAcctPW=on\r\nGlobalQueue=on\r\n");
    SaveConfigOptions();
    const std::string copy = Read("Desktop/acct/Shard/Hero/qx.cfg");
    EXPECT_EQ(copy.find("AcctPassword"), std::string::npos);
    EXPECT_EQ(copy.find("RememberAcctPW"), std::string::npos);
    EXPECT_NE(copy.find("GlobalQueue=off"), std::string::npos);

    // With this flag set, the main file loses its password line as well.
    Config().forgetPassword = true;
    SaveConfigOptions();
    EXPECT_EQ(Read("qx.cfg").find("AcctPassword"), std::string::npos);
}

TEST(Scrambling, EveryPrintableCharacterComesBack) {
    std::string all;
    for (int c = 0x20; c <= 0x7e; ++c) all.push_back(static_cast<char>(c));
    std::string text = all;
    // Works in place on the string's own zero-terminated buffer. The result must stay printable
    // and keep its length to come back unchanged.
    CApp::ScrambleText(text.data());
    EXPECT_NE(text, all);
    for (char c : text) EXPECT_TRUE(c >= 0x20 && c <= 0x7e);
    CApp::UnscrambleText(text.data());
    EXPECT_EQ(text, all);
}

}  // namespace
