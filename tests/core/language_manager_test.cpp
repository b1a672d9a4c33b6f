/*
 * Runs the language manager against a throwaway install folder and checks which language, code
 * list, text numbers and text sections it ends up with. The tests mostly follow one path: write
 * data files, set LANG if it matters, call start(), then ask the static LanguageManager functions.
 * Files a start reads must be on disk before start(), while sections are read later, when
 * loadSection asks for them. The manager is one shared state for the process, so the fixture shuts
 * it down after each test. Two tests at the end leave the manager out and check how locale names
 * become three-letter codes.
 */
#include "core/language_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/language_section.h"
#include "core/file_manager.h"
#include "fatal_capture.h"
#include "support/install_fixture.h"
#include "mkdata/art_ids.h"
#include "mkdata/mkdata_writers.h"
#include "mkdata/write_language.h"
#include "platform/files.h"
#include "platform/system_language.h"
#include "support/report_capture.h"

namespace {

// Turns a null string, or one without text, into "<null>", so that a missing text shows up as a
// readable mismatch instead of a crash inside the comparison.
std::u16string Text(const CWideString* s) {
    return s && s->GetText() ? std::u16string(s->GetText()) : std::u16string(u"<null>");
}

// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleGuard {
public:
    // Clears the three variables as well as saving them, so the locale of the machine that runs
    // the tests cannot decide a result. Entry i of saved_ belongs to kNames[i], and the destructor
    // relies on that pairing.
    LocaleGuard() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The value is copied because a later setenv or unsetenv may invalidate the pointer
            // from getenv. An empty optional means "was not set", which differs from "was set to
            // an empty string" and is restored with unsetenv.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleGuard() {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // Setting LANG is enough to choose the locale because the constructor has removed LC_ALL and
    // LC_MESSAGES, which would win over it. The destructor undoes the change.
    void setLang(const char* value) { setenv("LANG", value, 1); }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

// Gives each test its own install folder, a cleared locale and a running FileManager. The
// LanguageManager is left stopped, because a test has to write its files and choose its locale
// first and then call start() itself.
class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override { FileManager::startup(); }
    // Stops the two managers in the reverse of the order in which they were started. This also
    // runs after tests that have already called LanguageManager::shutdown() or whose start ended
    // fatally, so that call has to stand being made on a stopped manager.
    void TearDown() override {
        LanguageManager::shutdown();
        FileManager::shutdown();
    }

    void writeCodes(const std::vector<mkdata::LanguageCodeRow>& rows) {
        install.write("language/langcode.iff", mkdata::BuildLanguageCodes(rows));
    }
    // Writes a section file with a single text, which tests read back as string 0. The path and
    // the code are independent arguments: the path decides under which candidate name the file can
    // be found, the code is what the section says about itself.
    void writeSection(const std::string& relative, const std::string& code, const std::string& name,
                      std::u16string text) {
        mkdata::LanguageSectionData d;
        d.code = code;
        d.name = name;
        d.strings = {std::move(text)};
        install.write(relative, mkdata::BuildLanguageSection(d));
    }
    // `configured`: the UserLanguageCodeString line the configuration file holds.
    void start(const char* configured = nullptr) {
        // With a null argument nothing is written, but a qx.cfg from an earlier start in the same
        // test is not removed either. A test that starts several times must therefore make its
        // starts without configuration first.
        if (configured)
            install.write("qx.cfg", std::string("Sound=on\r\nUserLanguageCodeString=") + configured + "\r\n");
        LanguageManager::startup();
    }

    // The order of these members matters: install is a reference into core, so core has to be
    // constructed before it. All of them exist before SetUp runs, so FileManager starts with the
    // folder in place and the locale cleared.
    qxtest::CoreInstall core;  // install folder and settings store of this test only
    qxtest::TempInstall& install = core.install;
    LocaleGuard locale;
    // "FRA" is in capitals on purpose: the tests expect "fra" back, so the case of the file must
    // not matter. For jpn, 0x13f has the low byte 0x3f, which is '?', and its id is expected to
    // read as 0.
    const std::vector<mkdata::LanguageCodeRow> kCodes = {
        {"enu", 101, "English", "United States"},
        {"FRA", 103, "French", "France"},
        {"jpn", 0x13f, "Japanese", "Japan"},  // low byte '?': no id of its own
    };
};

// Walks through the order of precedence: a usable configured code decides, otherwise the locale,
// otherwise enu. A configured code that is made of letters but not listed, such as "xyz", does not
// fall through to the locale; it ends at enu with a warning.
TEST_F(LanguageManagerTest, UserLanguageComesFromConfigurationThenLocaleThenDefault) {
    struct Case {
        const char* configured;
        const char* lang;
        const char* expected;
        bool unsupportedWarning;
    };
    // The rows with a null configuration come first because all rows share one install folder.
    // Once a row has written qx.cfg it stays there, so a null row placed after "jpn" would still
    // start with jpn configured.
    const Case cases[] = {
        {nullptr, nullptr, "enu", false},
        {nullptr, "C", "enu", false},
        {nullptr, "fr_FR.UTF-8", "fra", false},
        {nullptr, "de_DE.UTF-8", "enu", true},  // a language the code list does not know
        {"jpn", "fr_FR.UTF-8", "jpn", false},
        {"FRAnce", nullptr, "fra", false},  // first three letters, kept in lower case
        {"xyz", "fr_FR.UTF-8", "enu", true},
        {"../", "fr_FR.UTF-8", "fra", false},  // not letters: ignored, the locale decides
        {"", "ja_JP", "jpn", false},
    };
    writeCodes(kCodes);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configured ? c.configured : "(none)") + " / " + (c.lang ? c.lang : "(none)"));
        if (c.lang)
            locale.setLang(c.lang);
        else
            unsetenv("LANG");
        // Made anew in each round, so a warning from one row cannot be counted for the next.
        qxtest::ReportCapture capture;
        start(c.configured);
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), c.expected);
        ASSERT_NE(LanguageManager::getLanguageCode(), nullptr);
        EXPECT_STREQ(LanguageManager::getLanguageCode(), c.expected);
        EXPECT_EQ(capture.contains("Your O.S. is currently running in a language not supported"), c.unsupportedWarning);
        // The next round needs a real start that reads the configuration and the locale again, so
        // the manager is stopped here and not just in TearDown.
        LanguageManager::shutdown();
    }
}

// No code list is written, so French from the locale cannot be confirmed and the built-in English
// entry is what remains. The loss is reported, yet the manager still counts as started.
TEST_F(LanguageManagerTest, MissingCodeFileLeavesOnlyTheDefault) {
    locale.setLang("fr_FR.UTF-8");
    qxtest::ReportCapture capture;
    start();
    EXPECT_TRUE(capture.contains("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read."));
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
    EXPECT_STREQ(LanguageManager::getLanguageName(), "English");
    EXPECT_STREQ(LanguageManager::getDefaultFileExtension(), "enu");
    EXPECT_TRUE(LanguageManager::isStarted());
}

// The start looks for every language file under several names on every search path, and in an
// install without them each look misses: a folder is read at most once for all of them.
TEST_F(LanguageManagerTest, AStartReadsEachFolderOnceForAllItsLooks) {
    qxtest::ReportCapture capture;
    // The counter runs for the whole process, so the test compares its value before and after.
    // FileManager::startup() has already run in SetUp, so the folders it may have read are not
    // part of the difference.
    const uint64_t before = qxp::FolderReads();
    start();
    EXPECT_TRUE(LanguageManager::isStarted());
    // The install folder, and the language folders under it and under its tutorial folder,
    // which are not there: each asked for once.
    EXPECT_EQ(qxp::FolderReads() - before, 3u);
}

TEST_F(LanguageManagerTest, CodeFileAtTheInstallRootIsFoundToo) {
    install.write("langcode.iff", mkdata::BuildLanguageCodes(kCodes));
    start("fra");
    EXPECT_STREQ(LanguageManager::getLanguageName(), "French");
}

// Covers the answers of getLanguageId: a listed code in any case gives its own id (103 for "FrA"),
// an unlisted one gives the id of the default language (101), and no argument means the user's
// language. After shutdown there is no user language, so the call without an argument gives 0.
TEST_F(LanguageManagerTest, NamesAndIds) {
    writeCodes(kCodes);
    start("fra");
    EXPECT_STREQ(LanguageManager::getLanguageName(), "French");
    EXPECT_EQ(LanguageManager::getLanguageId("FrA"), 103);
    EXPECT_EQ(LanguageManager::getLanguageId("xyz"), 101);
    EXPECT_EQ(LanguageManager::getLanguageId("jpn"), 0);
    EXPECT_EQ(LanguageManager::getLanguageId(), 103);
    LanguageManager::shutdown();
    EXPECT_EQ(LanguageManager::getLanguageId(), 0);
    EXPECT_EQ(LanguageManager::getLanguageId("enu"), 101);  // no default any more: the built-in id
}

// Builds the code file by hand, because the list builder writes well-formed rows. The good deu row
// stands after the bad blocks on purpose: its id can only be found if the reader skipped each of
// them by its exact size and went on.
TEST_F(LanguageManagerTest, OddCodeFileBlocksAreSkipped) {
    mkdata::IffWriter w;
    w.beginForm("DATA");
    w.beginForm("LANG");
    w.beginForm("WIN3");
    w.beginChunk("CODE");
    w.putString("fra");
    w.putI32(103);
    w.putString("French");
    // These 1100 characters alone push the chunk over the limit, so the whole fra row is dropped,
    // not just its country name.
    w.putString(std::string(1100, 'x'));  // larger than 1024 bytes
    w.endChunk();
    w.beginChunk("ODDS");
    w.putBytes({1});
    w.endChunk();
    w.beginForm("MORE");
    w.endForm();
    w.beginChunk("CODE");
    w.putString("deu");
    w.putI32(104);
    w.putString("German");
    w.putString("Germany");
    w.endChunk();
    w.endForm();
    w.endForm();
    w.endForm();
    install.write("language/langcode.iff", w.bytes());
    qxtest::ReportCapture capture;
    start("fra");
    EXPECT_TRUE(capture.contains("Ignoring Unusually large CHUNK CODE."));
    // The two reports belong to the chunk ODDS and the empty form MORE. The oversized CODE chunk
    // has its own message and is not counted here.
    EXPECT_EQ(capture.count("Ignoring Unexpected FORM or CHUNK."), 2u);
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");  // fra was skipped
    EXPECT_EQ(LanguageManager::getLanguageId("deu"), 104);
}

TEST_F(LanguageManagerTest, BrokenCodeFileIsFatal) {
    auto bytes = mkdata::BuildLanguageCodes(kCodes);
    // Cutting three bytes off the end leaves block sizes that promise more than the file holds.
    // Unlike a missing file, which leaves the default language, a damaged one must end the start.
    bytes.resize(bytes.size() - 3);
    install.write("language/langcode.iff", bytes);
    EXPECT_TRUE(qxtest::EndsInFatal([&] { start(); }));
    EXPECT_NE(qxtest::LastFatalText().find("File:langcode.iff"), std::string::npos);
    // A start that ended fatally must not leave the manager marked as started.
    EXPECT_FALSE(LanguageManager::isStarted());
}

// The English texts are the base and the user's file is laid over them number by number. 500001 is
// missing from the French file and stays "one", while 500002 is in both and becomes "deux".
TEST_F(LanguageManagerTest, UserLanguageClilocTextsReplaceEnglish) {
    writeCodes(kCodes);
    install.write("cliloc.enu", mkdata::BuildCliloc({{500001, "one"}, {500002, "two"}}));
    install.write("cliloc.fra", mkdata::BuildCliloc({{500002, "deux"}}));
    install.write("cliloc.jpn", mkdata::BuildCliloc({{500002, "ni"}}));  // not the user's: unread
    start("fra");
    EXPECT_EQ(std::u16string(LanguageManager::GetClilocString(500001).GetText()), u"one");
    EXPECT_EQ(std::u16string(LanguageManager::GetClilocString(500002).GetText()), u"deux");
    EXPECT_EQ(std::u16string(LanguageManager::GetClilocString(500003).GetText()),
              u"Error (MegaCliloc) : StringId Not Found : 500003");
    // The third argument chooses what an unknown number gives: with 1 the result is an empty text
    // instead of the error line expected above.
    EXPECT_EQ(std::u16string(LanguageManager::GetClilocString(500003, 0, 1).GetText()), u"");
}

TEST_F(LanguageManagerTest, MissingClilocFileIsAnError) {
    qxtest::ReportCapture capture;
    start();
    EXPECT_TRUE(capture.contains("LanguageManager::Preload() Error: Couldn't open data file (cliloc.enu)!"));
}

// Arguments are separated by tabs and fill the ~n...~ marks by their number. An argument that
// starts with # is itself a cliloc number: "#1044060" is looked up and becomes "Skill one". The
// text is changed in place, and null arguments leave it as it was.
TEST_F(LanguageManagerTest, FormatClilocFillsTheTemplate) {
    install.write("cliloc.enu", mkdata::BuildCliloc({{1044060, "Skill one"}, {500010, "~1_WHO~ uses ~2_WHAT~."}}));
    start();
    CWideString text = LanguageManager::GetClilocString(500010);
    LanguageManager::FormatCliloc(text, u"Ann\t#1044060", 500010);
    EXPECT_EQ(std::u16string(text.GetText()), u"Ann uses Skill one.");
    CWideString unchanged(u"~1~");
    LanguageManager::FormatCliloc(unchanged, nullptr, 1);
    EXPECT_EQ(std::u16string(unchanged.GetText()), u"~1~");
}

// Slot i holds the text numbered 1044060 + i, so the last slot, 51, comes from 1044111. Slot 1 has
// no row in the file and therefore keeps the error line for 1044061, and slot 52 is outside the
// table and gives an empty text.
TEST_F(LanguageManagerTest, PreloadFillsTheFiftyTwoTexts) {
    std::vector<mkdata::ClilocRow> rows;
    rows.push_back({1044060, "First"});
    rows.push_back({1044111, std::string(100, 'z')});
    install.write("cliloc.enu", mkdata::BuildCliloc(rows));
    start();
    EXPECT_EQ(std::u16string(LanguageManager::getPreloadedText(0)), u"First");
    // The row has 100 characters, of which a slot keeps the first 79; longer names are cut without
    // failing the start.
    EXPECT_EQ(std::u16string(LanguageManager::getPreloadedText(51)).size(), 79u);
    EXPECT_EQ(std::u16string(LanguageManager::getPreloadedText(1)),
              u"Error (MegaCliloc) : StringId Not Found : 1044061");
    EXPECT_EQ(std::u16string(LanguageManager::getPreloadedText(52)), u"");
}

// The user's language is fra, but the menu section exists in English alone, so the request for fra
// ends at the enu file. The section keeps reporting the code it was written with, enu, not the one
// asked for.
TEST_F(LanguageManagerTest, SectionsFallBackToUserThenDefaultLanguage) {
    writeCodes(kCodes);
    writeSection("language/menu.enu", "enu", "menu", u"english menu");
    writeSection("other.fra", "fra", "other", u"autre");
    start("fra");
    LanguageSection* s = LanguageManager::loadSection("menu", "fra", "menu", false, false, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(s->getStr(0, false)), u"english menu");
    EXPECT_EQ(s->getCode(), "enu");
    // The same request finds the loaded section again (through the default code).
    EXPECT_EQ(LanguageManager::loadSection("menu", "fra", "menu", false, false, false), s);

    qxtest::ReportCapture capture;
    // The last flag turns the fallback off. The English menu is already loaded, but it does not
    // count as an answer for fra, and the failed load is reported.
    EXPECT_EQ(LanguageManager::loadSection("menu", "fra", "menu", false, false, true), nullptr);
    EXPECT_TRUE(capture.contains("LanguageSection::load: cannot load from file 'menu'."));

    // Here jpn is asked for while the user's language is fra, and no jpn file exists. The user's
    // language is tried as a substitute, which leads to other.fra.
    LanguageSection* other = LanguageManager::loadSection("other", "jpn", "other", false, false, false);
    ASSERT_NE(other, nullptr);  // found as other.<user code>
    EXPECT_EQ(Text(other->getStr(0, false)), u"autre");
}

TEST_F(LanguageManagerTest, ForcedReloadReplacesAndMustExistIsFatal) {
    writeSection("language/menu.enu", "enu", "menu", u"old");
    start();
    LanguageSection* first = LanguageManager::loadSection("menu", "enu", "menu", false, false, false);
    ASSERT_NE(first, nullptr);
    // The file changes on disk while the old section is loaded. An unforced request could be
    // answered with the section in memory, so it takes the force flag to see "new".
    writeSection("language/menu.enu", "enu", "menu", u"new");
    qxtest::ReportCapture capture;
    LanguageSection* second = LanguageManager::loadSection("menu", "enu", "menu", true, false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(capture.contains("LanguageManager::loadSection: forcing load of section 'menu' from file 'menu'"));
    EXPECT_EQ(Text(second->getStr(0, false)), u"new");

    // With the must-exist flag a missing section ends the program instead of returning null. The
    // message is compared in full, including the two line breaks at its end.
    EXPECT_TRUE(
        qxtest::EndsInFatal([] { LanguageManager::loadSection("absent", "enu", "absent", false, true, false); }));
    EXPECT_EQ(qxtest::LastFatalText(),
              "LanguageManager::loadSection: no section <absent> found for language <enu> in file <absent>.\n\n");
}

TEST_F(LanguageManagerTest, WrittenInstallServesTheLoginTexts) {
    ASSERT_TRUE(qxtest::WriteGeneratedInstall(install.str()));
    locale.setLang("en_US.UTF-8");
    start();
    LanguageSection* tips = LanguageManager::loadSection("tooltips", "enu", "tooltips", false, true, false);
    ASSERT_NE(tips, nullptr);
    // The numbering starts at 0, so 116 strings put the last one at index 115, the entry checked
    // on the next line.
    EXPECT_EQ(tips->getStringCount(), 116);  // through the messenger's send button, 100115
    EXPECT_EQ(Text(tips->getStr(115, false)), u"Send the message");
    EXPECT_EQ(Text(tips->getStr(8, false)), u"Log in");
    EXPECT_EQ(Text(tips->getStr(71, false)), u"Open the paperdoll of your character");
    EXPECT_EQ(Text(tips->getStr(11, false)), u"Quit");
    EXPECT_EQ(std::u16string(LanguageManager::GetClilocString(1044577).GetText()), u"Ping");
    // The preloaded skill names are the skills' own names.
    EXPECT_EQ(std::u16string(LanguageManager::getPreloadedText(0)), u"Herbalism");
    // Slot 16 stands for number 1044060 + 16 = 1044076, so this also shows that the generated
    // skill names are written in slot order and without a gap before it.
    EXPECT_EQ(std::u16string(LanguageManager::getPreloadedText(16)), u"Concealment");
    EXPECT_EQ(LanguageManager::getLanguageId("fra"), 103);
}

// Reports that are warnings or errors, whatever they say.
size_t Complaints(const qxtest::ReportCapture& capture) {
    size_t n = 0;
    for (const auto& r : capture.reports())
        if (r.caption.find("warning") != std::string::npos || r.caption.find("error") != std::string::npos) ++n;
    return n;
}

// Shows that a miss is remembered. The first failed request for "absent" searches and reports
// once, later ones return null silently, and even a file that appears afterwards stays unseen
// until a request forces the load.
TEST_F(LanguageManagerTest, SectionNamesAreProbedQuietlyAndAMissingSectionIsReportedOnce) {
    writeCodes(kCodes);
    writeSection("language/menu.enu", "enu", "menu", u"in the language folder");
    writeSection("root.enu", "enu", "root", u"at the install root");
    start("fra");
    qxtest::ReportCapture capture;
    // Found on the second and on the fifth candidate name: the misses before are no news.
    LanguageSection* menu = LanguageManager::loadSection("menu", "enu", "menu", false, false, false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Text(menu->getStr(0, false)), u"in the language folder");
    LanguageSection* root = LanguageManager::loadSection("root", "fra", "root", false, false, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Text(root->getStr(0, false)), u"at the install root");
    EXPECT_EQ(Complaints(capture), 0u);

    // Nowhere under any candidate name: one warning for the section, none per name tried.
    EXPECT_EQ(LanguageManager::loadSection("absent", "enu", "absent", false, false, false), nullptr);
    EXPECT_EQ(Complaints(capture), 1u);
    EXPECT_TRUE(capture.contains("LanguageSection::load: cannot load from file 'absent'."));
    // Asked again (a window that loads its texts each time it opens): no new search, no new
    // report; a forced reload looks again.
    EXPECT_EQ(LanguageManager::loadSection("absent", "enu", "absent", false, false, false), nullptr);
    EXPECT_EQ(Complaints(capture), 1u);
    writeSection("language/absent.enu", "enu", "absent", u"arrived");
    // Still null although the file now exists: the remembered miss answers. A window that creates
    // or installs a section at run time has to pass the force flag, as the next call does.
    EXPECT_EQ(LanguageManager::loadSection("absent", "enu", "absent", false, false, false), nullptr);
    LanguageSection* arrived = LanguageManager::loadSection("absent", "enu", "absent", true, false, false);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(Text(arrived->getStr(0, false)), u"arrived");
    // A section that must exist still ends the program when it is missing, asked again or not.
    EXPECT_EQ(LanguageManager::loadSection("gone", "enu", "gone", false, false, false), nullptr);
    EXPECT_TRUE(qxtest::EndsInFatal([] { LanguageManager::loadSection("gone", "enu", "gone", false, true, false); }));
}

// Checks the generated install as a whole: the start and the section loads must raise no warning
// or error, and the texts must be real words. Changing the writer's texts, counts or numbering
// will show up here first.
TEST_F(LanguageManagerTest, WrittenInstallHoldsEveryPreloadedSection) {
    ASSERT_TRUE(qxtest::WriteGeneratedInstall(install.str()));
    locale.setLang("en_US.UTF-8");
    qxtest::ReportCapture capture;
    start();
    EXPECT_EQ(Complaints(capture), 0u);
    for (const char* name : {"intro", "gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_4000", "gt_5000",
                             "gt_5400", "chat", "optnuotd", "tooltips"}) {
        SCOPED_TRACE(name);
        // The must-exist flag makes a section that the generator forgot end in a fatal report,
        // with the trace above naming it.
        LanguageSection* s = LanguageManager::loadSection(name, "enu", name, false, true, false);
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->getStringCount(), 1);
        EXPECT_NE(s->getStr(0, false), nullptr);
    }
    EXPECT_EQ(Complaints(capture), 0u);

    // The gump texts are words for a user or nothing: none is a stand-in that names its own
    // number, and the paperdoll's options button says what it does.
    struct GumpTextSection {
        const char* name;
        int32_t base;
    };
    // Each base is the number of the section's first entry, so entry 6 of gt_2000 stands for 2006
    // and its text must not contain "2006". With base 0, entry 3 of gt_0000 must not even contain
    // the digit 3.
    for (const GumpTextSection& g : {GumpTextSection{"gt_0000", 0},
                                     {"gt_1010", 1010},
                                     {"gt_2000", 2000},
                                     {"gt_2310", 2310},
                                     {"gt_2400", 2400},
                                     {"gt_4000", 4000},
                                     {"gt_5000", 5000},
                                     {"gt_5400", 5400},
                                     {"tooltips", 100000}}) {
        LanguageSection* texts = LanguageManager::loadSection(g.name, "enu", g.name, false, true, false);
        ASSERT_NE(texts, nullptr) << g.name;
        for (int32_t i = 0; i < texts->getStringCount(); ++i) {
            const std::u16string text = Text(texts->getStr(i, true));
            const std::string number = std::to_string(g.base + i);
            EXPECT_EQ(text.find(std::u16string(number.begin(), number.end())), std::u16string::npos)
                << g.name << " entry " << i;
            EXPECT_EQ(text.find(u"Gump text"), std::u16string::npos) << g.name << " entry " << i;
        }
    }
    LanguageSection* paperdollTexts = LanguageManager::loadSection("gt_2000", "enu", "gt_2000", false, true, false);
    EXPECT_EQ(Text(paperdollTexts->getStr(6, false)), u"Open the options window");
    // The intro's subtitles follow the video's frame times from frame 127 (time 681) on.
    LanguageSection* intro = LanguageManager::loadSection("intro", "enu", "intro", false, true, false);
    // Starts at a value that is neither "none" (-1) nor an index, so the check below proves that
    // the call wrote -1 itself.
    int32_t index = -2;
    EXPECT_EQ(intro->getStrForFrame(680, index), nullptr);
    EXPECT_EQ(index, -1);
    ASSERT_NE(intro->getStrForFrame(681, index), nullptr);
    EXPECT_EQ(index, 0);
    ASSERT_NE(intro->getStrForFrame(900, index), nullptr);
    EXPECT_EQ(index, 2);
    // The menu bar's captions and the names of the world's items are cliloc texts.
    const auto cliloc = [](int32_t number) {
        return std::u16string(LanguageManager::GetClilocString(number, 0, 0).GetText());
    };
    EXPECT_EQ(cliloc(3000430), u"Map");
    EXPECT_EQ(cliloc(3000134), u"Help");
    // Item names sit at 1020000 plus the item's art id, so the art ids and the text numbers have
    // to be changed together.
    EXPECT_EQ(cliloc(1020000 + mkdata::art::kItemChest), u"wooden chest");
    EXPECT_EQ(cliloc(1020000 + mkdata::art::kItemStairs), u"stair");  // without the plural mark
    EXPECT_EQ(cliloc(1020000 + mkdata::art::kItemFountain + 1), u"fountain");
    // The chat window's words reach its last command prompt; the command words end in the
    // blank that follows them when typed.
    LanguageSection* chat = LanguageManager::loadSection("chat", "enu", "chat", false, true, false);
    EXPECT_EQ(chat->getStringCount(), 107);
    // These 29 entries are the command words. A size of at least 2 means one character besides the
    // blank, so an entry made of the blank alone fails.
    for (int32_t word = 65; word <= 93; ++word) {
        const std::u16string text = Text(chat->getStr(word, false));
        ASSERT_GE(text.size(), 2u) << word;
        EXPECT_EQ(text.back(), u' ') << word;
    }
    // The service's event lines are sentences for a user: none is a stand-in that names its
    // event, and the lines about another user say who it is.
    for (int32_t event = 1; event <= 41; ++event) {
        // Event n has its line at entry n + 20, so events 1 to 41 use entries 21 to 61 and stay
        // clear of the command words, which begin at 65.
        const std::u16string text = Text(chat->getStr(event + 20, false));
        EXPECT_GE(text.size(), 5u) << event;
        EXPECT_EQ(text.find(u"event"), std::u16string::npos) << event;
    }
    for (int32_t event : {3, 10, 11, 37, 38})
        EXPECT_NE(Text(chat->getStr(event + 20, false)).find(u"%1"), std::u16string::npos) << event;
}

// A known country picks its own variant: en_GB gives "eng" and fr_CA gives "frc". An unknown
// country falls back to the language, as de_XX gives "deu", while an unknown language gives an
// empty code. Whatever follows '.' or '@' plays no part.
TEST(SystemLanguage, LocaleNamesMapToThreeLetterCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "enu"}, {"en_GB", "eng"},      {"en", "enu"},          {"fr_CA.UTF-8@euro", "frc"},
        {"fr_FR", "fra"},       {"de_AT.utf8", "dea"}, {"de_XX", "deu"},       {"pt_BR", "ptb"},
        {"zh_TW.Big5", "cht"},  {"zh_CN", "chs"},      {"ja_JP.eucJP", "jpn"}, {"C", ""},
        {"POSIX", ""},          {"C.UTF-8", ""},       {"xx_YY", ""},          {"", ""},
    };
    for (const auto& [locale, code] : cases) EXPECT_EQ(qxp::LanguageCodeForLocale(locale), code) << locale;
}

// Each variable is added while the weaker ones stay set to another language, so every step proves
// that the new one wins: LC_ALL before LC_MESSAGES before LANG.
TEST(SystemLanguage, LcAllWinsOverLang) {
    LocaleGuard guard;
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(qxp::SystemLanguageCode(), "deu");
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    EXPECT_EQ(qxp::SystemLanguageCode(), "fra");
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(qxp::SystemLanguageCode(), "jpn");
}

}  // namespace
