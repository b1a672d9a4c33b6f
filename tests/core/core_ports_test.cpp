// The base floor reaches the window, the option owners and the skill and spell names only
// through the ports the application installs. Each test installs a recording fake over the
// client's and checks that the base code asks it (and asks nothing when none is installed).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/client_ports.h"
#include "core/macros.h"
#include "core/main_window_ops.h"
#include "core/option_owners.h"
#include "core/option_tables.h"

namespace {

// ---- the main window ------------------------------------------------------------------

class RecordingWindowHost final : public MainWindowHost {
public:
    std::vector<int32_t> cursors;
    int toggles = 0;
    void SetCursor(int32_t cursor) override { cursors.push_back(cursor); }
    void ToggleScreenMode() override { ++toggles; }
};

class MainWindowPort : public testing::Test {
protected:
    void TearDown() override {
        if (previous_ != nullptr)
            MainWindowHost::Install(*previous_);
        else
            MainWindowHost::Uninstall();
    }
    MainWindowHost* previous_ = MainWindowHost::Installed() ? &MainWindowHost::Current() : nullptr;
    RecordingWindowHost host_;
};

TEST_F(MainWindowPort, ThePointerAndTheScreenModeGoThroughTheHost) {
    MainWindowHost::Install(host_);
    // Game-area cursor types give the game-area pointer, the rest the plain one.
    const std::pair<int32_t, int32_t> cases[] = {{1, 0},  {8, 0},  {31, 0},  {38, 0},
                                                 {0, 17}, {9, 17}, {30, 17}, {39, 17}};
    std::vector<int32_t> wanted;
    for (const auto& [type, cursor] : cases) {
        ResetGameCursor(type);
        wanted.push_back(cursor);
    }
    EXPECT_EQ(host_.cursors, wanted);
    RequestScreenModeToggle();
    EXPECT_EQ(host_.toggles, 1);
}

TEST_F(MainWindowPort, WithoutAHostNothingIsAskedAndNothingBreaks) {
    MainWindowHost::Install(host_);
    MainWindowHost::Uninstall();
    ResetGameCursor(1);
    RequestScreenModeToggle();
    EXPECT_TRUE(host_.cursors.empty());
    EXPECT_EQ(host_.toggles, 0);
    EXPECT_EQ(CurrentMainWindowHost().LayoutScreenSize().width, 640);
}

// ---- the option owners ----------------------------------------------------------------

// One recorder answers the concerns the option table's changes reach, writing down in one
// list what each is asked.
class RecordingOwners final : public SoundOptions, public WorldOptions, public WindowOptions, public ScreenOptions {
public:
    std::vector<std::string> calls;
    int32_t radius = 7;
    void SetSoundEnabled(bool on) override { calls.push_back(std::string("sound ") + (on ? "on" : "off")); }
    void SetMusicVolume(int32_t v) override { calls.push_back("music volume " + std::to_string(v)); }
    void TrimHouseCache() override { calls.push_back("trim houses"); }
    void SetPopupHelpFont(int32_t f) override { calls.push_back("tooltip font " + std::to_string(f)); }
    void ApplyGamePlayWindowSize(int32_t w, int32_t h) override {
        calls.push_back("game window " + std::to_string(w) + "x" + std::to_string(h));
    }
    void SetItemPropsMode(int32_t mode) override { calls.push_back("item props " + std::to_string(mode)); }
    int32_t CircleRadius() override { return radius; }
    void SetCircleRadius(int32_t r) override { radius = r; }

    void Install() {
        SoundOptions::Install(*this);
        WorldOptions::Install(*this);
        WindowOptions::Install(*this);
        ScreenOptions::Install(*this);
    }
};

// Every option owner back on its do-nothing default.
void UninstallOptionOwners() {
    DrawingOptions::Uninstall();
    WorldOptions::Uninstall();
    ScreenOptions::Uninstall();
    SoundOptions::Uninstall();
    WindowOptions::Uninstall();
    LoginOptions::Uninstall();
}

class OptionOwnersPort : public testing::Test {
protected:
    // The client's owners back, then their values as a fresh process starts with them.
    void TearDown() override {
        InstallClientPorts();
        ResetOptionValues();
    }
    RecordingOwners owners_;
};

TEST_F(OptionOwnersPort, ChangedOptionsReachTheirOwners) {
    owners_.Install();
    SetBoolOption(u"Sound", 0);
    SetNumericOption(u"MusicVol", 40);
    SetNumericOption(u"HouseCacheSize", 20);
    SetFontOption(u"PopupHelpTextFont", 2);
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800x600");
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"not a size");
    const std::vector<std::string> wanted = {"sound off", "music volume 40", "trim houses", "tooltip font 2",
                                             "game window 800x600"};
    EXPECT_EQ(owners_.calls, wanted);
}

TEST_F(OptionOwnersPort, AnOwnedValueIsTheOwnersOwn) {
    owners_.Install();
    EXPECT_EQ(GetNumericOption(u"CircleTransRadius"), 7);
    SetNumericOption(u"CircleTransRadius", 90);
    EXPECT_EQ(owners_.radius, 90);
    EXPECT_EQ(GetNumericOption(u"CircleTransRadius"), 90);
}

TEST_F(OptionOwnersPort, WithoutOwnersOwnedValuesReadZeroAndChangesGoNowhere) {
    UninstallOptionOwners();
    SetNumericOption(u"CircleTransRadius", 90);
    SetBoolOption(u"Sound", 0);
    EXPECT_EQ(GetNumericOption(u"CircleTransRadius"), 0);
    EXPECT_EQ(GetBoolOption(u"Sound"), 0);  // the option's own value still changes
}

// ---- the skill and spell names of the macro file ------------------------------------------

class TwoNames final : public MacroNameSource {
public:
    int32_t SkillCount() override { return 2; }
    std::string SkillName(int32_t skill) override { return skill == 1 ? "Fishing" : ""; }
    int32_t SpellCount() override { return 1; }
    int32_t SpellIdByIndex(int32_t) override { return 12; }
    std::string SpellName(int32_t id) override { return id == 12 ? "Harm" : ""; }
};

// (Every test starts with the client's source installed again.)
TEST(MacroNamesPort, SkillsAndSpellsAreReadAndWrittenWithTheSourcesNames) {
    TwoNames names;
    MacroNameSource::Install(names);
    struct Case {
        std::u16string line;
        int32_t number;
        std::u16string written;
    };
    const Case cases[] = {
        {u"UseSkill Fishing", 1, u"UseSkill Fishing"},
        {u"CastSpell Harm", 12, u"CastSpell Harm"},
    };
    for (const Case& c : cases) {
        MacroAction a;
        ASSERT_TRUE(ParseMacroAction(c.line, a));
        EXPECT_EQ(a.number, c.number);
        EXPECT_EQ(FormatMacroAction(a), c.written);
    }
    // Without a source no name matches: the number stays 0 and the name is written empty.
    MacroNameSource::Uninstall();
    MacroAction a;
    ASSERT_TRUE(ParseMacroAction(u"UseSkill Fishing", a));
    EXPECT_EQ(a.number, 0);
    EXPECT_EQ(FormatMacroAction(a), u"UseSkill ");
}

}  // namespace
