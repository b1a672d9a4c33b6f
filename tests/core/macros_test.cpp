// Keyboard macros: the two text files ("keynames.txt" and "macros.txt") read and written, one
// action line in and out, and playback step by step (delays, the wait for a target cursor and
// the retry limit).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/macro_playback.h"
#include "core/option_tables.h"
#include "support/session_fixture.h"
#include "support/report_capture.h"
#include "world/spell_table.h"
#include "world/targeting.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kScanF10 = 68;
constexpr int32_t kScanOne = 2;
constexpr int32_t kScanA = 30;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A "+" action line: the text as UTF-16 little-endian, then CR LF.
std::string PlusLine(const std::u16string& text) {
    // Each character gives its low byte, then its high byte, while the "+" and the line end stay
    // single bytes. "Hi" becomes + H 0 i 0 CR LF, seven bytes. The zero bytes are kept because the
    // text is a std::string that knows its length; passing it on as a C string would cut it at the
    // first of them.
    std::string out = "+";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xff));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out + "\r\n";
}

// Names four keys and leaves the other entries without a value, so tests can also use keys that
// the table does not know, such as "Z" or scan code 80.
KeyNameTable TestKeyNames() {
    KeyNameTable names;
    names[kScanOne] = "1";
    names[kScanA] = "A";
    names[kScanF10] = "F10";
    names[57] = "Space";
    return names;
}

std::string KeyNamesFile() {
    std::string out;
    const KeyNameTable names = TestKeyNames();
    // The line's position is the scan code, so a key without a name still needs its empty line.
    // "1" has scan code 2 and must stand on the third line; dropping the empty ones would move it
    // to the first.
    for (int32_t i = 0; i < kKeyNameCount; ++i) out += (names[i] ? *names[i] : std::string()) + "\r\n";
    return out;
}

// The macro list and the playback state outlive a single test, so the fixture clears both on the
// way in and on the way out. Tests then fill Macros() directly or through a load.
class MacrosTest : public qxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Loading and saving go through the application's port: without it a load would read
        // nothing and the checks for that would pass for nothing.
        ASSERT_TRUE(AppPort::Installed());
        FreeMacros();
        ResetMacroPlayback();
        // The spell tests take ids and names from this table, and CastSpell lines are matched
        // against those names.
        SpellTable::startup();
    }
    void TearDown() override {
        FreeMacros();
        ResetMacroPlayback();
        SessionTest::TearDown();
    }

    // A macro on F10 with the given actions (parsed from their texts).
    static Macro MacroOf(const std::vector<std::u16string>& actions) {
        // All tests that need just any key share F10 without modifiers, so two macros made here
        // are bound to the same key until a test changes one.
        Macro m = MakeMacroForScanCode(kScanF10, false, false, false);
        for (const auto& text : actions) {
            MacroAction a;
            // A value-returning function cannot use ASSERT, so a text that fails to parse marks
            // the test as failed but is still appended.
            EXPECT_TRUE(ParseMacroAction(text, a)) << std::string(text.begin(), text.end());
            // Nothing here checks the array's limit: callers must pass no more than
            // kMaxMacroActions texts.
            m.actions[m.actionCount++] = a;
        }
        return m;
    }
};

// ---- one action ----------------------------------------------------------------------------

TEST_F(MacrosTest, ActionTextsReadAndWrittenByArgumentKind) {
    struct Case {
        std::u16string in;
        int32_t code;
        int32_t number;
        std::u16string text;
        std::u16string out;  // as written back
    };
    // Runs of blanks shrink to one and trailing blanks go. Delay and the update range keep their
    // argument as text, with number left 0. Named arguments become a number: "SW" gives 6, and
    // "Up" gives 0, which is written back as "NW". A missing or unknown name falls back to a
    // default, which is 0 for Walk and Maximize but 2 for Arm/Disarm. Old names are read and
    // written back under the current one, and an action without an argument may still end in a
    // blank.
    const Case cases[] = {
        {u"Say hello   there ", kMacroSay, 0, u"hello there", u"Say hello there"},
        {u"Say", kMacroSay, 0, u"", u"Say "},
        {u"Emote waves", kMacroEmote, 0, u"waves", u"Emote waves"},
        {u"Delay 5", kMacroDelay, 0, u"5", u"Delay 5"},
        {u"SetUpdateRange 12", kMacroSetUpdateRange, 0, u"12", u"SetUpdateRange 12"},
        {u"ModifyUpdateRange", kMacroModifyUpdateRange, 0, u"", u"ModifyUpdateRange "},
        {u"Walk SW ", kMacroWalk, 6, u"", u"Walk SW"},
        {u"Walk Up", kMacroWalk, 0, u"", u"Walk NW"},
        {u"Walk", kMacroWalk, 0, u"", u"Walk NW"},
        {u"Open Spellbook", kMacroOpen, 5, u"", u"Open MageSpellbook"},
        {u"Close CombatBook", kMacroClose, 14, u"", u"Close CombatBook"},
        {u"Minimize Backpack", kMacroMinimize, 7, u"", u"Minimize Backpack"},
        {u"Maximize nowhere", kMacroMaximize, 0, u"", u"Maximize Configuration"},
        {u"Arm/Disarm lefthand", kMacroArmDisarm, 1, u"", u"Arm/Disarm LeftHand"},
        {u"Arm/Disarm", kMacroArmDisarm, 2, u"", u"Arm/Disarm RightHand"},
        {u"WresDisarm", kMacroPrimaryAbility, 0, u"", u"PrimaryAbility "},
        {u"WresStun", kMacroSecondaryAbility, 0, u"", u"SecondaryAbility "},
        {u"War/Peace", kMacroWarPeace, 0, u"", u"War/Peace "},
        {u"ToggleRangeColor", kMacroToggleRangeColor, 0, u"", u"ToggleRangeColor "},
        {u"Command anything goes", kMacroCommand, 0, u"anything goes", u"Command anything goes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        MacroAction a;
        // The fields below mean nothing after a failed parse, so this check ends the test instead
        // of going on.
        ASSERT_TRUE(ParseMacroAction(c.in, a));
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.number, c.number);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(FormatMacroAction(a), c.out);
    }
}

// The number held by a CastSpell action is the spell's id, not its index in the table. Names may
// contain blanks, so all the text after the action word has to match.
TEST_F(MacrosTest, SpellNamesAreMatchedWholeAndWrittenBack) {
    const std::string name = GetSpellName(GetSpellIdByIndex(3));
    MacroAction a;
    ASSERT_TRUE(ParseMacroAction(u"CastSpell " + std::u16string(name.begin(), name.end()), a));
    EXPECT_EQ(a.code, kMacroCastSpell);
    EXPECT_EQ(a.number, GetSpellIdByIndex(3));
    const std::u16string out = FormatMacroAction(a);
    EXPECT_EQ(std::string(out.begin(), out.end()), "CastSpell " + name);
    // An unknown spell does not reject the line: the action is accepted with number 0. The action
    // object is reused, so this also shows that the earlier id is overwritten.
    ASSERT_TRUE(ParseMacroAction(u"CastSpell No Such Spell", a));
    EXPECT_EQ(a.number, 0);
}

TEST_F(MacrosTest, UnknownNamesAreRejected) {
    // The action word is matched by case and as a whole: "say" is not "Say", and "Walkabout" does
    // not pass as "Walk" although it begins with it. Arguments are more lenient, as "lefthand" is
    // accepted above.
    for (const char16_t* text : {u"", u"   ", u"say hi", u"NULL", u"Jump", u"Walkabout N"}) {
        MacroAction a;
        EXPECT_FALSE(ParseMacroAction(text, a)) << std::string(text, text + std::char_traits<char16_t>::length(text));
    }
}

// ---- the whole file --------------------------------------------------------------------------

TEST_F(MacrosTest, KeyLinesGiveKeyAndModifiers) {
    struct Case {
        const char* line;
        int32_t scanCode;  // -1: the block is skipped
        int32_t ctrl, alt, shift;
    };
    // The three flags after the name are ctrl, alt and shift, in that order. The name may itself
    // be a digit: in "1 0 0 0" the first 1 is the key and only the three zeros are flags.
    const Case cases[] = {
        {"F10 1 0 1", kScanF10, 1, 0, 1},
        {"1 0 0 0", kScanOne, 0, 0, 0},
        {"Space 0 1 0", 57, 0, 1, 0},
        {"A 1 1 1", kScanA, 1, 1, 1},
        {"Z 0 0 0", -1, 0, 0, 0},  // not a key of the table
        {"0 1", -1, 0, 0, 0},      // fewer than three flags: the scan stays inside the line
        {"110", -1, 0, 0, 0},
        {"F10", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The smallest complete block: a key line, one action line and the row of # signs that
        // closes it.
        const std::string file = std::string(c.line) + "\r\n" + PlusLine(u"Say hi") + "########\r\n";
        const MacroList list = ParseMacrosFile(Bytes(file), TestKeyNames());
        if (c.scanCode < 0) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].ScanCode(), c.scanCode);
        // The scan code sits from bit 16 upwards, where a Windows key message carries it too. F10
        // gives 68 << 16 = 4456448, with the lower bits zero.
        EXPECT_EQ(list[0].keyData, c.scanCode << 16);
        EXPECT_EQ(list[0].ctrl, c.ctrl);
        EXPECT_EQ(list[0].alt, c.alt);
        EXPECT_EQ(list[0].shift, c.shift);
        EXPECT_NE(list[0].virtualKey, 0);
        EXPECT_EQ(list[0].actionCount, 1);
    }
}

// Four blocks go in and three come out. Each block has a different fault or form, and the ones
// after it must still be read from their own key line.
TEST_F(MacrosTest, BlocksSkipWhatTheyCannotRead) {
    std::string file;
    file += "Z 0 0 0\r\n" + PlusLine(u"Say lost") + "########\r\n";  // unknown key: skipped
    file += "\r\n\r\n";                                              // empty lines
    file += "A 0 0 0\r\n" + PlusLine(u"Say kept") + PlusLine(u"Jump") + PlusLine(u"Say after") + "########\r\n";
    // Without a leading "+" the line is plain 8-bit text. Both forms may stand in one block, and
    // the trailing blank after the name does no harm.
    file += "1 0 0 0\r\nBow \r\n" + PlusLine(u"Salute ") + "########\r\n";  // an 8-bit action line
    std::string eleven = "F10 0 0 0\r\n";
    // Builds "Say a" to "Say k", one action more than a macro can hold.
    for (int i = 0; i < 11; ++i) eleven += PlusLine(u"Say " + std::u16string(1, char16_t(u'a' + i)));
    file += eleven + "########\r\n";
    const MacroList list = ParseMacrosFile(Bytes(file), TestKeyNames());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].ScanCode(), kScanA);
    ASSERT_EQ(list[0].actionCount, 1);  // the rejected line ends the block's reading
    EXPECT_EQ(list[0].actions[0].text, u"kept");
    EXPECT_EQ(list[1].actionCount, 2);
    EXPECT_EQ(list[1].actions[0].code, kMacroBow);
    EXPECT_EQ(list[1].actions[1].code, kMacroSalute);
    ASSERT_EQ(list[2].actionCount, kMaxMacroActions);  // room for ten only
    // Index 9 is the tenth letter, so the first ten were kept and the surplus "Say k" was dropped,
    // not written over an earlier slot.
    EXPECT_EQ(list[2].actions[9].text, u"j");
}

TEST_F(MacrosTest, LineWithBlanksForZeroBytesIsMended) {
    // "+" and "Walk N" whose zero bytes were replaced by blanks.
    std::string line = "+";
    // Read as UTF-16, "W" followed by a blank would be 0x2057 instead of 0x0057, and no action
    // name would match. The reader has to turn those blanks back into zero bytes, yet keep the
    // real blank between "Walk" and "N".
    for (char c : std::string("Walk N")) {
        line.push_back(c);
        line.push_back(' ');
    }
    const std::string file = "A 0 0 0\r\n" + line + "\r\n########\r\n";
    const MacroList list = ParseMacrosFile(Bytes(file), TestKeyNames());
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].actionCount, 1);
    EXPECT_EQ(list[0].actions[0].code, kMacroWalk);
    EXPECT_EQ(list[0].actions[0].number, 1);
}

// Writes a list, reads the bytes back and compares field by field. The first macro fills all ten
// action slots and holds characters beyond 8 bits: U+4E16 needs both of its bytes to survive.
TEST_F(MacrosTest, FilesRoundTripEveryArgumentKind) {
    MacroList list;
    Macro a =
        MacroOf({u"Say Hello, w\u00f6rld \u4e16", u"WresDisarm", u"Open Spellbook", u"Walk SW", u"Arm/Disarm LeftHand",
                 u"Delay 25", u"UseSkill", u"SetUpdateRange 9", u"Command go", u"WaitForTarg"});
    a.ctrl = 1;
    a.shift = 1;
    list.push_back(a);
    Macro b = MakeMacroForScanCode(kScanOne, false, true, false);
    // Built by hand instead of from text, so these start from the numbers and the writer has to
    // find the matching names.
    b.actions[b.actionCount++] = MacroAction{kMacroCastSpell, GetSpellIdByIndex(0)};
    b.actions[b.actionCount++] = MacroAction{kMacroMinimize, 11};
    list.push_back(b);
    // A macro without actions is still a binding and must come back as a block of its own, or the
    // size check below fails.
    list.push_back(MakeMacroForScanCode(kScanA, false, false, false));  // no actions

    // Starts at -1 so that the 0 expected below proves the writer sets the count even when nothing
    // was left out.
    int32_t skipped = -1;
    const std::vector<uint8_t> bytes = FormatMacrosFile(list, TestKeyNames(), &skipped);
    EXPECT_EQ(skipped, 0);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, 11), "F10 1 0 1\r\n");
    const MacroList back = ParseMacrosFile(bytes, TestKeyNames());
    // The loop indexes both lists by the same position, so unequal sizes must stop the test here.
    ASSERT_EQ(back.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].keyData, list[i].keyData);
        EXPECT_EQ(back[i].virtualKey, list[i].virtualKey);
        EXPECT_EQ(back[i].ctrl, list[i].ctrl);
        EXPECT_EQ(back[i].alt, list[i].alt);
        EXPECT_EQ(back[i].shift, list[i].shift);
        ASSERT_EQ(back[i].actionCount, list[i].actionCount);
        for (int32_t k = 0; k < list[i].actionCount; ++k) {
            EXPECT_EQ(back[i].actions[k].code, list[i].actions[k].code);
            EXPECT_EQ(back[i].actions[k].number, list[i].actions[k].number);
            EXPECT_EQ(back[i].actions[k].text, list[i].actions[k].text);
        }
    }
    EXPECT_EQ(back[0].actions[1].code, kMacroPrimaryAbility);  // "WresDisarm" comes back by its own name
    // "Open Spellbook" was written as "Open MageSpellbook", and that spelling leads to the same
    // number.
    EXPECT_EQ(back[0].actions[2].number, 5);
}

TEST_F(MacrosTest, CharactersThatWouldEndTheLineAreNotWritten) {
    // In little-endian order U+0A0D is the byte pair CR LF, and U+010D begins with a CR byte.
    // Written as they are, they would break the line in two, so both are dropped and "abc" is
    // left.
    Macro m = MacroOf({u"Say a\u0a0db\u010dc"});
    const std::vector<uint8_t> bytes = FormatMacrosFile({m}, TestKeyNames());
    const MacroList back = ParseMacrosFile(bytes, TestKeyNames());
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].actionCount, 1);
    EXPECT_EQ(back[0].actions[0].text, u"abc");
}

TEST_F(MacrosTest, MacroOnAKeyWithoutANameIsLeftOutAndCounted) {
    int32_t skipped = 0;
    // The file identifies a key by name alone, so scan code 80, which the table does not name,
    // cannot be written. Its whole block is left out, giving no bytes at all, and the count tells
    // the caller about the loss.
    const std::vector<uint8_t> bytes =
        FormatMacrosFile({MakeMacroForScanCode(80, false, false, false)}, TestKeyNames(), &skipped);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(skipped, 1);
}

TEST_F(MacrosTest, LoadAndSaveUseTheCharactersCopy) {
    // A load needs the key names as well as a macro file. Both macro files exist here with
    // different keys and texts, so the result shows which one was read.
    install.write("keynames.txt", KeyNamesFile());
    SetNames("acct", "Shard", "Hero");
    install.write("Desktop/acct/Shard/Hero/macros.txt", "F10 0 0 0\r\n" + PlusLine(u"Say own") + "########\r\n");
    install.write("macros.txt", "A 0 0 0\r\n" + PlusLine(u"Say plain") + "########\r\n");
    EXPECT_EQ(CAppCore::LoadMacros(), 1);
    ASSERT_EQ(Macros().size(), 1u);
    EXPECT_EQ(Macros()[0].actions[0].text, u"own");
    // Loading also rebuilds the key bindings, one for the single macro.
    ASSERT_EQ(MacroKeyBindings().size(), 1u);

    Macros()[0].actions[0].text = u"changed";
    EXPECT_TRUE(CAppCore::SaveMacros());
    EXPECT_EQ(Read("Desktop/acct/Shard/Hero/macros.txt"), "F10 0 0 0\r\n" + PlusLine(u"Say changed") + "########\r\n");
    EXPECT_EQ(Read("macros.txt"), "A 0 0 0\r\n" + PlusLine(u"Say plain") + "########\r\n");  // untouched

    // Without the character's copy the plain file is read; without key names nothing is.
    fs::remove(install.path() / "Desktop/acct/Shard/Hero/macros.txt");
    EXPECT_EQ(CAppCore::LoadMacros(), 1);
    ASSERT_EQ(Macros().size(), 1u);
    EXPECT_EQ(Macros()[0].actions[0].text, u"plain");
    fs::remove(install.path() / "keynames.txt");
    // The result is 1 although no macro could be read: it does not count macros. Without key names
    // no key line can be matched, and the previously loaded macro is gone too. Only with the macro
    // file missing as well does the result become 0.
    EXPECT_EQ(CAppCore::LoadMacros(), 1);
    EXPECT_TRUE(Macros().empty());
    fs::remove(install.path() / "macros.txt");
    EXPECT_EQ(CAppCore::LoadMacros(), 0);
}

TEST_F(MacrosTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    install.write("keynames.txt", KeyNamesFile());
    const std::string old = "A 0 0 0\r\n" + PlusLine(u"Say old") + "########\r\n";
    install.write("macros.txt", old);
    ASSERT_EQ(CAppCore::LoadMacros(), 1);
    Macros()[0].actions[0].text = u"new";
    // The folder refuses new files (an obstacle where the file is written aside, for a
    // process that the folder's permissions do not stop).
    fs::create_directory(install.path() / "macros.txt.qxnew");
    fs::permissions(install.path(), fs::perms::owner_read | fs::perms::owner_exec);
    qxtest::ReportCapture reports;
    // An EXPECT, so that a failure still reaches the next line, which gives the folder its write
    // permission back; without it the files inside could not be removed afterwards.
    EXPECT_FALSE(CAppCore::SaveMacros());
    fs::permissions(install.path(), fs::perms::owner_all);
    EXPECT_EQ(Read("macros.txt"), old);
    EXPECT_TRUE(reports.contains("CApp::SaveMacros"));
}

// ---- playback ----------------------------------------------------------------------------------

TEST_F(MacrosTest, DelayHoldsTheNextActionForItsLengthAndOneStepMore) {
    struct Case {
        const char16_t* delay;
        int32_t stepsBefore;  // steps after the Delay's own step before the next action runs
    };
    // A delay of n ends with the next action on step n + 2: 5 gives 7 and 0 gives 2. Text that is
    // not a number counts as 0. The step that runs CircleTrans is included in the count.
    for (const Case& c : {Case{u"Delay 5", 7}, Case{u"Delay 0", 2}, Case{u"Delay x", 2}}) {
        SCOPED_TRACE(std::string(c.delay, c.delay + 7));
        ResetMacroPlayback();
        // CircleTrans flips this option, so it is set to 0 before each case and a change to 1
        // marks the step on which the action ran.
        Options().useCircleTrans = 0;
        Macros() = {MacroOf({c.delay, u"CircleTrans"})};
        RunMacro(0);
        StepMacro();  // the Delay
        int32_t steps = 0;
        // The cap of 50 keeps a playback that never moves on from hanging the test.
        while (Options().useCircleTrans == 0 && steps < 50) {
            StepMacro();
            ++steps;
        }
        EXPECT_EQ(steps, c.stepsBefore);
        // Playback ends in the same step that runs the last action; no extra step is needed to
        // notice the end.
        EXPECT_FALSE(MacroPlaying());
    }
}

TEST_F(MacrosTest, AKeyWhilePlayingCutsTheDelayShort) {
    // The two macros change different options, so the checks at the end can tell which of them
    // ran.
    Macros() = {MacroOf({u"Delay 50", u"CircleTrans"}), MacroOf({u"AlwaysRun"})};
    RunMacro(0);
    StepMacro();
    StepMacro();
    // A request during playback is not queued and does not replace the running macro. It only
    // clears the delay, so the very next step runs CircleTrans instead of one some fifty steps
    // later.
    RunMacro(1);  // starts nothing: the delay ends
    EXPECT_FALSE(MacroPlaybackState().delaying);
    EXPECT_EQ(MacroPlaybackState().current, 0);
    StepMacro();
    EXPECT_EQ(Options().useCircleTrans, 1);
    EXPECT_EQ(Options().alwaysRun, 0);
}

TEST_F(MacrosTest, WaitForTargetEndsWhenTheCursorIsUpOrAfterAHundredSteps) {
    CApp::session().inWorld = true;
    Macros() = {MacroOf({u"WaitForTarg", u"CircleTrans"})};
    RunMacro(0);
    StepMacro();  // the wait starts
    for (int i = 0; i < 10; ++i) StepMacro();
    EXPECT_EQ(Options().useCircleTrans, 0);
    Targeting::Begin();
    // Noticing the cursor uses up a step of its own; the action after the wait runs on the
    // following one.
    StepMacro();  // sees the cursor
    StepMacro();
    EXPECT_EQ(Options().useCircleTrans, 1);
    // Takes the cursor down again, otherwise the second run would end its wait at once and the
    // limit would not be reached.
    Targeting::Finish();

    ResetMacroPlayback();
    RunMacro(0);
    StepMacro();
    int32_t steps = 0;
    // The first run left the option at 1, so this time CircleTrans flips it back to 0 and the loop
    // waits for that.
    while (Options().useCircleTrans == 1 && steps < 500) {
        StepMacro();
        ++steps;
    }
    EXPECT_EQ(steps, 101);  // gives up past 100, then runs the next action
}

TEST_F(MacrosTest, LastTargetWithoutACursorIsRetriedUntilTheLimitForEachMacro) {
    // Outside the world LastTarget counts as done at once, so without this flag there would be no
    // retries to count.
    CApp::session().inWorld = true;
    Macros() = {MacroOf({u"LastTarget", u"CircleTrans"})};
    // The second run guards the counter's reset: if it kept the failures of the first, the macro
    // would stop after fewer than eleven steps.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RunMacro(0);
        int32_t steps = 0;
        while (MacroPlaying() && steps < 100) {
            StepMacro();
            ++steps;
        }
        EXPECT_EQ(steps, 11);  // the eleventh failure stops it; a new run starts counting again
        // Reaching the limit stops the whole macro; it does not skip LastTarget and go on, so
        // CircleTrans does not run.
        EXPECT_EQ(Options().useCircleTrans, 0);
    }
}

TEST_F(MacrosTest, WorldActionsOutsideTheWorldAreDoneAtOnce) {
    Macros() = {MacroOf({u"Say hi", u"LastTarget", u"Walk N", u"CircleTrans"})};
    RunMacro(0);
    // Four actions take exactly four steps: nothing is retried, and the last one still has its
    // effect.
    for (int i = 0; i < 4; ++i) StepMacro();
    EXPECT_FALSE(MacroPlaying());
    EXPECT_EQ(Options().useCircleTrans, 1);
}

TEST_F(MacrosTest, IndexOutsideTheListStartsNothing) {
    Macros() = {MacroOf({u"CircleTrans"})};
    // One past the end and -1 are both refused. As -1 is what FindMacroForKey returns for no
    // match, its result can be handed on unchecked.
    RunMacro(1);
    RunMacro(-1);
    EXPECT_FALSE(MacroPlaying());
}

TEST_F(MacrosTest, FirstMacroBoundToAKeyWins) {
    Macros() = {MacroOf({u"CircleTrans"}), MacroOf({u"AlwaysRun"})};
    Macros()[1].shift = 1;
    // Index 2 has the same key and modifiers as index 0, so the search must stop at the first
    // match.
    Macros().push_back(MacroOf({u"Bow"}));
    const int32_t vk = Macros()[0].virtualKey;
    EXPECT_EQ(FindMacroForKey(vk, false, false, false), 0);
    EXPECT_EQ(FindMacroForKey(vk, false, false, true), 1);
    // Modifiers must match exactly: a key pressed with ctrl does not fall back to the macro
    // without modifiers.
    EXPECT_EQ(FindMacroForKey(vk, true, false, false), -1);
}

}  // namespace
