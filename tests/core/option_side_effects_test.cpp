// Every setting reaches the part of the program that acts on it. Each row sets one setting the
// way a player does (a line of "qx.cfg" read by the configuration reader, or the setter the
// options window calls) and reads the state of the setting's owner: the layout screen size,
// the pixel format, the transparency circle, the notoriety hues, the fonts, the blood tint,
// the update range, the screen mode, the sound switches.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/app.h"
#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "core/config.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "core/verdata.h"
#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "world/mobile_draw.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "world/transparency_circle.h"
#include "platform/events.h"
#include "platform/window.h"
#include "support/session_fixture.h"
#include "world/update_range.h"

namespace {

// Gives each row of a table the same starting point and a short way to feed one configuration line
// to the reader. The owners are reached through static calls and globals, so their state outlives
// the fixture object and has to be put back by hand.
class OptionSideEffects : public qxtest::SessionTest {
protected:
    // The owners go back first, while the session set up by the base fixture still exists; the
    // base teardown comes last.
    void TearDown() override {
        RestoreOwners();
        qxtest::SessionTest::TearDown();
    }

    // The owners' state a fresh process starts with. (The option reset brings back the
    // settings the option tables reach through their owners.)
    static void RestoreOwners() {
        // Two separate stores are reset here: the values behind Options() and those behind
        // Config(). The calls after them cover owners that keep state of their own.
        ResetOptionValues();
        ResetConfigValues();
        TransparencyCircle::Reset();
        // This is also the size that the rejected 1024x768 row expects to find unchanged.
        GraphicManager::SetLayoutSize(640, 480);
        // Without this, a back buffer made at 800x600 by an earlier row could satisfy the size
        // check of a later one, even if the later setting had done nothing.
        DeleteBackBuffer();
        SoundManager::SetEnabled(true);
        MusicManager::SetEnabled(true);
    }

public:
    // One line of "qx.cfg", read as the start-up reads the main file.
    void ReadLine(const std::string& line) {
        // The line ends in a carriage return and line feed, the same ending that a saved file has.
        install.write("qx.cfg", line + "\r\n");
        CApp::readConfig("qx.cfg", 0);
    }

protected:
    // The set function receives the fixture because some rows need ReadLine; ownerHasIt takes
    // nothing, since it reads only global state. ReadLine is public because the lambdas call it
    // through a reference to this base class, and C++ refuses protected access from a derived test
    // class that way.
    struct Row {
        const char* name;
        std::function<void(OptionSideEffects&)> set;
        std::function<bool()> ownerHasIt;
    };

    // Restores the owners before every row, so a row cannot pass on a value left by its
    // predecessor and rows may be added or reordered freely. The check is an EXPECT, so one
    // failing row does not hide the results of those after it.
    void Run(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            // Names the row in failures raised inside its set function as well, where the message
            // of the check below would not appear.
            SCOPED_TRACE(row.name);
            RestoreOwners();
            row.set(*this);
            EXPECT_TRUE(row.ownerHasIt()) << row.name;
        }
    }
};

using Self = OptionSideEffects;

// Besides plain values, the rows pin down what happens at the limits. A window size of 1024x768 is
// not taken and leaves 640x480, a radius of 9999 is cut to kMaxRadius, and a delay of 40 is raised
// to 100. One directive may also set two values: "PageFlip=gdi" clears pageFlip and sets
// gdiFullScreen. The murderer row checks entry 7 as well, which has to stay at 53 when entry 6
// changes.
TEST_F(OptionSideEffects, DirectivesReachTheirOwners) {
    // Colours are given as 24-bit text and kept with five bits per channel, red highest. "#ff0000"
    // has red 255, which becomes 255 / 8 = 31, and 31 << 10 is 0x7c00. In the same way "#00ff00"
    // gives 31 << 5 = 0x3e0 and "#0000ff" gives 0x1f. The highlight colours are hue numbers
    // instead and are taken as written.
    Run({
        {"GamePlayWindowSize", [](Self& t) { t.ReadLine("GamePlayWindowSize=800x600"); },
         [] {
             // The layout size must match exactly, while the back buffer only has to be large
             // enough to hold it.
             return GraphicManager::GetScreenWidth() == 800 && GraphicManager::GetScreenHeight() == 600 &&
                    TheBackBuffer().Width() >= 800 && TheBackBuffer().Height() >= 600;
         }},
        {"GamePlayWindowSize other", [](Self& t) { t.ReadLine("GamePlayWindowSize=1024x768"); },
         [] { return GraphicManager::GetScreenWidth() == 640 && GraphicManager::GetScreenHeight() == 480; }},
        {"use565 on", [](Self& t) { t.ReadLine("use565=yes"); }, [] { return PixelFormat::Is565(); }},
        {"use565 other",
         [](Self& t) {
             // Starting from on proves that the line switches the format off. From the restored
             // state the row would also pass if the reader ignored the value "565".
             PixelFormat::Set565(true);
             t.ReadLine("use565=565");
         },
         [] { return !PixelFormat::Is565() && GetBoolOption(u"Use565$") == 0; }},
        {"CircleTransRadius", [](Self& t) { t.ReadLine("CircleTransRadius=100"); },
         [] { return TransparencyCircle::radius == 100 && TransparencyCircle::radiusSquared == 10000; }},
        {"CircleTransRadius clamped", [](Self& t) { t.ReadLine("CircleTransRadius=9999"); },
         [] { return TransparencyCircle::radius == TransparencyCircle::kMaxRadius; }},
        {"CircleTransPos", [](Self& t) { t.ReadLine("CircleTransPos=100,120"); },
         [] { return TransparencyCircle::centreX == 100 && TransparencyCircle::centreY == 120; }},
        {"HighlightColorInnocent", [](Self& t) { t.ReadLine("HighlightColorInnocent=11"); },
         [] { return GetNotorietyHue(1) == 11; }},
        {"HighlightColorFriend", [](Self& t) { t.ReadLine("HighlightColorFriend=12"); },
         [] { return GetNotorietyHue(2) == 12; }},
        {"HighlightColorCanAttack", [](Self& t) { t.ReadLine("HighlightColorCanAttack=13"); },
         [] { return GetNotorietyHue(3) == 13; }},
        {"HighlightColorCriminal", [](Self& t) { t.ReadLine("HighlightColorCriminal=14"); },
         [] { return GetNotorietyHue(4) == 14; }},
        {"HighlightColorEnemy", [](Self& t) { t.ReadLine("HighlightColorEnemy=15"); },
         [] { return GetNotorietyHue(5) == 15; }},
        {"HighlightColorMurderer", [](Self& t) { t.ReadLine("HighlightColorMurderer=16"); },
         [] { return GetNotorietyHue(6) == 16 && GetNotorietyHue(7) == 53; }},
        {"ShadedFonts", [](Self& t) { t.ReadLine("ShadedFonts=on"); }, [] { return FontManager::ShadedFonts(); }},
        {"CensoredBloodColor", [](Self& t) { t.ReadLine("CensoredBloodColor=#ff0000"); },
         [] { return CensoredBloodColor == 0x7c00; }},
        {"ColoredLighting", [](Self& t) { t.ReadLine("ColoredLighting=off"); },
         [] { return Options().coloredLighting == 0; }},
        {"ColorOutOfRange", [](Self& t) { t.ReadLine("ColorOutOfRange=off"); }, [] { return !GetColorOutOfRange(); }},
        {"CombatHueColor", [](Self& t) { t.ReadLine("CombatHueColor=#0000ff"); },
         [] { return Config().combatHueColor == 0x1f; }},
        {"Mouse", [](Self& t) { t.ReadLine("Mouse=slow"); }, [] { return Options().mouseThread == 0; }},
        {"PageFlip gdi", [](Self& t) { t.ReadLine("PageFlip=gdi"); },
         [] { return Options().pageFlip == 0 && Options().gdiFullScreen == 1; }},
        {"FullScreenRes", [](Self& t) { t.ReadLine("FullScreenRes=1024x768"); },
         [] { return std::string(Options().fullScreenRes) == "1024x768"; }},
        {"RuntimeDebugMsg", [](Self& t) { t.ReadLine("RuntimeDebugMsg=on"); },
         [] { return Config().runtimeDebugMsg == 1; }},
        {"UseVerData", [](Self& t) { t.ReadLine("UseVerData=no"); }, [] { return !VersionPatches::GetUseVerData(); }},
        {"AllowWindowResize", [](Self& t) { t.ReadLine("AllowWindowResize=true"); },
         [] { return WindowResizeAllowed(); }},
        {"PopupHelpPersistant", [](Self& t) { t.ReadLine("PopupHelpPersistant=false"); },
         [] { return Options().popupHelpPersistant == 0; }},
        {"PopupHelpPreDelay", [](Self& t) { t.ReadLine("PopupHelpPreDelay=40"); },
         [] { return Options().popupHelpPreDelay == 100; }},
        {"ToolTipFont", [](Self& t) { t.ReadLine("ToolTipFont=0"); }, [] { return Options().toolTipFont == 0; }},
        {"ToolTipTextColor", [](Self& t) { t.ReadLine("ToolTipTextColor=#00ff00"); },
         [] { return Options().toolTipTextColor == 0x3e0; }},
    });
}

// The same owners are reached here through the keyed setters, without a file. Rows that also call
// the getter check that the table and the owner agree, so a setter that updated just one of them
// fails. Sound and Music rely on RestoreOwners switching both managers on beforehand; otherwise a
// disabled manager would prove nothing.
TEST_F(OptionSideEffects, OptionSettersReachTheirOwners) {
    Run({
        {"GamePlayWindowSize", [](Self&) { SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800x600"); },
         [] { return GraphicManager::GetScreenWidth() == 800 && TheBackBuffer().Width() >= 800; }},
        {"ShadedFonts", [](Self&) { SetBoolOption(u"ShadedFonts", 1); },
         [] { return FontManager::ShadedFonts() && GetBoolOption(u"ShadedFonts") == 1; }},
        {"ColorOutOfRange", [](Self&) { SetBoolOption(u"ColorOutOfRange", 0); },
         [] { return !GetColorOutOfRange() && GetBoolOption(u"ColorOutOfRange") == 0; }},
        {"ColoredLighting", [](Self&) { SetBoolOption(u"ColoredLighting", 0); },
         [] { return Options().coloredLighting == 0; }},
        // A hidden option waits for the next start: the pixel format stays as configured.
        {"Use565$", [](Self&) { SetBoolOption(u"Use565$", 1); },
         [] { return !PixelFormat::Is565() && GetBoolOption(u"Use565$") == 1 && Options().restartNotice == 1; }},
        {"Sound", [](Self&) { SetBoolOption(u"Sound", 0); }, [] { return !SoundManager::IsEnabled(); }},
        {"Music", [](Self&) { SetBoolOption(u"Music", 0); }, [] { return !MusicManager::IsEnabled(); }},
        {"HighlightColorCriminal", [](Self&) { SetColourOption(u"HighlightColorCriminal", 500); },
         [] { return GetNotorietyHue(4) == 500 && GetColourOption(u"HighlightColorCriminal") == 500; }},
        {"CircleTransRadius", [](Self&) { SetNumericOption(u"CircleTransRadius", 90); },
         [] { return TransparencyCircle::radius == 90 && GetNumericOption(u"CircleTransRadius") == 90; }},
        {"ToolTipFont", [](Self&) { SetFontOption(u"ToolTipFont", 2); }, [] { return Options().toolTipFont == 2; }},
        {"PopupHelpPreDelay", [](Self&) { SetNumericOption(u"PopupHelpPreDelay", 250); },
         [] { return Options().popupHelpPreDelay == 250; }},
    });
}

// While the server stores the settings, a read starts from the defaults: the owners go back
// to them too, not only the option variables.
TEST_F(OptionSideEffects, ResetBringsTheOwnersBackToTheDefaults) {
    // Each of the four values differs from the default expected below, for example a radius of 30
    // against 64, so a reset that skipped an owner is noticed.
    SetBoolOption(u"ShadedFonts", 1);
    SetBoolOption(u"ColorOutOfRange", 0);
    SetColourOption(u"HighlightColorMurderer", 7);
    SetNumericOption(u"CircleTransRadius", 30);
    ResetConfigOptions();
    EXPECT_FALSE(FontManager::ShadedFonts());
    EXPECT_TRUE(GetColorOutOfRange());
    // The murderer hue is entry 6 of the notoriety table, the same entry that the directive sets.
    EXPECT_EQ(GetNotorietyHue(6), 34);
    EXPECT_EQ(TransparencyCircle::radius, 64);
}

// Settings an owner keeps are written from the owner's state: what the player changed through
// a macro or the reader is what is saved.
TEST_F(OptionSideEffects, SavedOptionsComeFromTheOwners) {
    // The account line is no option, so it stays at the head of the file. That puts a line break
    // before each option, which the searches below depend on.
    install.write("qx.cfg", "AcctID=me\r\n");
    // This is a toggle, so the expected "off" holds only if the colouring is on when the test
    // begins.
    ToggleRangeColor();  // a macro switches the out-of-range colouring off
    // From here on the owners are changed directly, past the option setters. A save that used the
    // option variables alone would write the old values.
    SetNotorietyHue(5, 222);
    FontManager::SetShadedFonts(true);
    TransparencyCircle::SetRadius(40);
    SaveConfigOptionsOldWay();
    const std::string saved = Read("qx.cfg");
    // The line breaks at both ends tie a match to a whole line. Without the closing one,
    // "CircleTransRadius=40" would also be found in a line that says 400.
    EXPECT_NE(saved.find("\r\nColorOutOfRange=off\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nShadedFonts=on\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nHighlightColorEnemy=222\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nCircleTransRadius=40\r\n"), std::string::npos) << saved;
    // The innocent hue was not touched, and a colour still at its default is left out of the file.
    EXPECT_EQ(saved.find("HighlightColorInnocent="), std::string::npos) << saved;
}

// The FullScreen option and a changed full-screen resolution switch the real window.
class OptionSideEffectsOnWindow : public OptionSideEffects {
protected:
    // The session comes first, then video, then the window. A failed ASSERT here makes GoogleTest
    // skip the test body but still run TearDown, so the teardown can also meet a window that was
    // never created.
    void SetUp() override {
        OptionSideEffects::SetUp();
        ASSERT_TRUE(qxp::StartVideo("null"));
        // Messages still queued from earlier tests must not reach the new window.
        qxp::ClearMessageQueue();
        ResetMainWindowForTests();
        ASSERT_TRUE(CreateMainWindow());
    }
    void TearDown() override {
        // Takes things down in the reverse order: the surfaces go while window and video still
        // exist, and the queue is emptied once more after video has stopped.
        ReleaseDisplaySurfaces();
        ResetMainWindowForTests();
        qxp::StopVideo();
        qxp::ClearMessageQueue();
        OptionSideEffects::TearDown();
    }
};

TEST_F(OptionSideEffectsOnWindow, FullScreenOptionSwitchesTheScreenMode) {
    install.write("qx.cfg", "AcctID=me\r\n");
    SetInWorld(true);
    // Set while still windowed; the switch to full screen has to pick it up, hence the surface
    // width of 800 below.
    SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    SetBoolOption(u"FullScreen", 1);
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::FullScreen);
    EXPECT_TRUE(TheDisplaySurfaces().active);
    EXPECT_EQ(TheDisplaySurfaces().surfaceWidth, 800);
    EXPECT_EQ(GetBoolOption(u"FullScreen"), 1);
    // Nothing here asks for a save: setting the option rewrites the file by itself.
    EXPECT_NE(Read("qx.cfg").find("\r\nFullScreen=on\r\n"), std::string::npos);

    // A new resolution while full screen re-enters full screen at it.
    SetSavedRadioConfigOption(u"FullScreenRes", u"1024x768");
    // Being active proves little, as it was so before the change. The width of 1024 shows that
    // full screen was entered again.
    EXPECT_TRUE(TheDisplaySurfaces().active);
    EXPECT_EQ(TheDisplaySurfaces().surfaceWidth, 1024);

    // Leaving full screen is checked in the same places as entering it: the platform's mode, the
    // display surfaces, the option and the file.
    SetBoolOption(u"FullScreen", 0);
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::Windowed);
    EXPECT_FALSE(TheDisplaySurfaces().active);
    EXPECT_EQ(GetBoolOption(u"FullScreen"), 0);
    EXPECT_NE(Read("qx.cfg").find("\r\nFullScreen=off\r\n"), std::string::npos);
}

}  // namespace
