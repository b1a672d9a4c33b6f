// Presentation: the ring unrolled into the window, the game-area offset, the software cursor
// and the display lock around it, full screen copying only what fits and converting 555 to 565.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/journal_lines.h"
#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "app/app.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/macros.h"
#include "app/main_window.h"
#include "core/option_tables.h"
#include "graphics/display.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "gumps/bark_gump.h"
#include "support/gump_fixture.h"
#include "windows/desktop_layout.h"
#include "world/mobile_draw.h"
#include "world/transparency_circle.h"
#include "platform/events.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "support/temp_install.h"
#include "support/world_fixture.h"
#include "windows/item_props.h"

namespace {

using qxgfxtest::WorldFixture;

class VideoSession {
public:
    VideoSession() { started = qxp::StartVideo("null") && qxp::CreateWindow("test", 640, 480); }
    ~VideoSession() {
        ReleaseDisplaySurfaces();
        qxp::StopVideo();
    }
    bool started = false;
};

// Fills screen pixel (x, y) with a value that names it (through the ring).
void FillPattern(BackBuffer& bb) {
    for (int y = 0; y < bb.Height(); ++y)
        for (int x = 0; x < bb.Width(); ++x) *bb.PixelAt(x, y) = static_cast<uint16_t>(((x * 7 + y * 13) & 0x7fff) | 1);
}

std::vector<uint16_t> ReadScreen(int w, int h) {
    std::vector<uint16_t> out(size_t(w) * h);
    qxp::ReadScreenRect(0, 0, w, h, out.data(), w);
    return out;
}

int g_cursorDraws = 0, g_cursorErases = 0;

// A cursor that marks pixel (1, 1) while it is drawn; installed while it lives.
class MarkingCursor final : public SoftwareCursor {
public:
    MarkingCursor() { Install(*this); }
    ~MarkingCursor() override { Uninstall(); }
    MarkingCursor(const MarkingCursor&) = delete;
    MarkingCursor& operator=(const MarkingCursor&) = delete;

    void DrawCursor() override {
        ++g_cursorDraws;
        *TheBackBuffer().PixelAt(1, 1) = 0x7c00;
    }
    void EraseCursor() override {
        ++g_cursorErases;
        *TheBackBuffer().PixelAt(1, 1) = 0;
    }
};

TEST(Presentation, RingIsUnrolledIntoTheWindow) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    for (int32_t ring : {0, 5, 640 * 3 + 17, 640 * 479 + 600}) {
        WorldFixture world;
        BackBuffer& bb = TheBackBuffer();
        bb.SetRingOffset(ring);
        FillPattern(bb);
        PresentBackBuffer();
        auto screen = ReadScreen(640, 480);
        int bad = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) bad += screen[size_t(y) * 640 + x] != *bb.PixelAt(x, y);
        EXPECT_EQ(bad, 0) << "ring " << ring;
    }
}

TEST(Presentation, GameAreaOffsetShiftsThePicture) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    WorldFixture world;
    BackBuffer& bb = TheBackBuffer();
    FillPattern(bb);
    SetGameAreaOffset(10, 4);
    PresentBackBuffer();
    SetGameAreaOffset(0, 0);
    auto screen = ReadScreen(640, 480);
    EXPECT_EQ(screen[size_t(4) * 640 + 10], *bb.PixelAt(0, 0));
    EXPECT_EQ(screen[size_t(100) * 640 + 110], *bb.PixelAt(100, 96));
}

TEST(Presentation, CursorIsDrawnBeforeAndErasedAfter) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    WorldFixture world;
    g_cursorDraws = g_cursorErases = 0;
    {
        MarkingCursor cursor;
        PresentBackBuffer();
    }
    EXPECT_EQ(g_cursorDraws, 1);
    EXPECT_EQ(g_cursorErases, 1);
    EXPECT_EQ(ReadScreen(640, 480)[641], 0x7c00);  // shown with the cursor
    EXPECT_EQ(*TheBackBuffer().PixelAt(1, 1), 0);  // and the back buffer is clean again
}

TEST(Presentation, NoBackBufferPresentsNothing) {
    WorldFixture world;
    DeleteBackBuffer();
    g_cursorDraws = 0;
    {
        MarkingCursor cursor;
        PresentBackBuffer();
    }
    EXPECT_EQ(g_cursorDraws, 0);
}

// Whether another thread finds `section` held (a thread that holds it may enter it again).
bool HeldElsewhere(qxp::CriticalSection& section) {
    bool entered = false;
    std::thread probe([&] {
        entered = section.tryEnter();
        if (entered) section.leave();
    });
    probe.join();
    return !entered;
}

// A lock of its own that the cursor checks is held around its drawing and erasing.
class CheckedLock final : public DisplayLock {
public:
    qxp::CriticalSection& Section() override { return section; }
    qxp::CriticalSection section;
};

class LockCheckingCursor final : public SoftwareCursor {
public:
    explicit LockCheckingCursor(qxp::CriticalSection& lock) : lock_(lock) {}
    void DrawCursor() override { heldWhileDrawing = HeldElsewhere(lock_); }
    void EraseCursor() override { heldWhileErasing = HeldElsewhere(lock_); }
    bool heldWhileDrawing = false;
    bool heldWhileErasing = false;

private:
    qxp::CriticalSection& lock_;
};

TEST(Presentation, TheInstalledDisplayLockIsHeldAroundTheCursor) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    WorldFixture world;
    CheckedLock lock;
    LockCheckingCursor cursor(lock.section);
    DisplayLock::Install(lock);
    SoftwareCursor::Install(cursor);
    PresentBackBuffer();
    SoftwareCursor::Uninstall();
    DisplayLock::Uninstall();
    EXPECT_TRUE(cursor.heldWhileDrawing);
    EXPECT_TRUE(cursor.heldWhileErasing);
    EXPECT_FALSE(HeldElsewhere(lock.section)) << "left again after the frame";

    // Without an installed lock the module's own serves: the checked one stays free.
    LockCheckingCursor unlocked(lock.section);
    SoftwareCursor::Install(unlocked);
    PresentBackBuffer();
    SoftwareCursor::Uninstall();
    EXPECT_FALSE(unlocked.heldWhileDrawing);
    EXPECT_FALSE(unlocked.heldWhileErasing);
}

TEST(Presentation, FullScreenCopiesWhatFitsAndConverts555To565) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    WorldFixture world;
    ASSERT_TRUE(CreateDisplaySurfaces());
    DisplaySurfaces& s = TheDisplaySurfaces();
    ASSERT_TRUE(s.active);
    EXPECT_EQ(s.surfaceWidth, 640);  // outside the world: 640 x 480 whatever FullScreenRes says
    // A back buffer larger than the surface (the window was bigger): only the part that fits
    // is copied.
    SetBackBufferSize(800, 600);
    CreateBackBuffer();
    BackBuffer& bb = TheBackBuffer();
    bb.SetRingOffset(800 * 2 + 9);
    FillPattern(bb);
    PresentBackBuffer();
    int bad = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            bad += s.surface[size_t(y) * 640 + x] != PixelFormat::To565(*bb.PixelAt(x, y) & 0x7fff);
    EXPECT_EQ(bad, 0);
    // With use565 on the buffer is already 565 and copied unchanged.
    PixelFormat::Set565(true);
    PresentBackBuffer();
    EXPECT_EQ(s.surface[size_t(3) * 640 + 5], *bb.PixelAt(5, 3));
    ReleaseDisplaySurfaces();
    EXPECT_FALSE(s.active);
}

// The configuration the mode switches read and write, over a scratch install with a
// "qx.cfg" of its own; everything goes back to a fresh process's values afterwards.
class DisplayConfig {
public:
    DisplayConfig() {
        Reset();
        install.write("qx.cfg", "AcctID=me\r\n");
        FileManager::startup();
    }
    ~DisplayConfig() {
        FileManager::shutdown();
        Reset();
    }
    std::string Saved() const {
        std::ifstream in(install.path() / "qx.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    qxtest::TempInstall install;

private:
    static void Reset() {
        CApp::resetState();
        ResetOptionValues();
        ResetConfigValues();
        Config().firstLoginsRuleDone = true;
        GraphicManager::SetLayoutSize(640, 480);
        TransparencyCircle::Reset();
        MusicManager::SetEnabled(true);
        SoundManager::SetEnabled(true);
    }
};

TEST(Presentation, FullScreenResolutionInTheWorld) {
    struct Case {
        const char* res;
        int w, h;
    };
    const Case cases[] = {{"800x600", 800, 600}, {"1024x768", 1024, 768}, {"banana", 640, 480},
                          {"100x100", 640, 480}, {"99999x600", 640, 480}, {"800x600x", 640, 480}};
    VideoSession video;
    ASSERT_TRUE(video.started);
    DisplayConfig config;
    for (const Case& c : cases) {
        WorldFixture world;
        SetInWorld(true);
        std::snprintf(Options().fullScreenRes, sizeof Options().fullScreenRes, "%s", c.res);
        ASSERT_TRUE(CreateDisplaySurfaces());
        EXPECT_EQ(TheDisplaySurfaces().surfaceWidth, c.w) << c.res;
        EXPECT_EQ(TheDisplaySurfaces().surfaceHeight, c.h) << c.res;
        EXPECT_EQ(TheBackBuffer().Width(), c.w);
        ReleaseDisplaySurfaces();
        SetInWorld(false);
    }
    // Outside the world the mode is 640 x 480 whatever FullScreenRes says.
    WorldFixture world;
    std::snprintf(Options().fullScreenRes, sizeof Options().fullScreenRes, "%s", "1024x768");
    ASSERT_TRUE(CreateDisplaySurfaces());
    EXPECT_EQ(TheDisplaySurfaces().surfaceWidth, 640);
    ReleaseDisplaySurfaces();
}

TEST(Presentation, PageFlipOptionAsksForAFlippingChain) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    DisplayConfig config;
    for (uint8_t flip : {0, 1}) {
        WorldFixture world;
        Options().pageFlip = flip;
        ASSERT_TRUE(CreateDisplaySurfaces());
        EXPECT_EQ(TheDisplaySurfaces().flip, flip != 0);
        ReleaseDisplaySurfaces();
        EXPECT_FALSE(TheDisplaySurfaces().flip);
    }
}

TEST(Presentation, ModeSwitchesRememberTheWindowAndSaveTheOption) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    DisplayConfig config;
    WorldFixture world;
    gumptest::GumpLayer layer;
    qxtest::ScopedJournalFonts journal;
    Config().runtimeDebugMsg = 1;
    SwitchToFullScreenMode();
    EXPECT_TRUE(TheDisplaySurfaces().active);
    EXPECT_EQ(Options().fullScreen, 1);
    EXPECT_NE(config.Saved().find("\r\nFullScreen=on\r\n"), std::string::npos) << config.Saved();
    EXPECT_TRUE(qxtest::JournalHas("Switching to Full Screen Mode 640x480"));
    // The journal keeps the notice's blue; over the world the line reads.
    EXPECT_EQ(TextManager::Newest()->hue, 33u);
    ASSERT_NE(SystemBarkList(), nullptr);
    EXPECT_GE(qxtest::StrokeContrast(SystemBarkList()), TextManager::kSystemLineContrast);
    SwitchToWindowedMode();
    EXPECT_FALSE(TheDisplaySurfaces().active);
    EXPECT_EQ(Options().fullScreen, 0);
    EXPECT_NE(config.Saved().find("\r\nFullScreen=off\r\n"), std::string::npos) << config.Saved();
    EXPECT_TRUE(qxtest::JournalHas("Switching to Windowed Mode"));
    EXPECT_EQ(qxp::CurrentScreenMode(), qxp::ScreenMode::Windowed);
}

TEST(Presentation, ModeSwitchesAreQuietWithoutRuntimeDebugMessages) {
    VideoSession video;
    ASSERT_TRUE(video.started);
    DisplayConfig config;
    WorldFixture world;
    qxtest::ScopedJournalFonts journal;
    SwitchToFullScreenMode();
    SwitchToWindowedMode();
    EXPECT_EQ(TextManager::LineCount(), 0);
}

// Entering the world display when the server confirms the login: the character's own settings
// are read again and applied, and the window takes the configured mode and size.
TEST(ScreenModeSwitch, EnteringTheWorldAppliesTheCharacterSettingsAndTheMode) {
    struct Case {
        bool fullScreen;
        qxp::ScreenMode mode;
        const char* announced;
    };
    const Case cases[] = {{false, qxp::ScreenMode::Windowed, "Using Windowed Mode..."},
                          {true, qxp::ScreenMode::FullScreen, "Using Full Screen Mode..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullScreen ? "full screen" : "windowed");
        DisplayConfig config;
        qxtest::ScopedJournalFonts journal;
        ASSERT_TRUE(qxp::StartVideo("null"));
        qxp::ClearMessageQueue();
        ResetMainWindowForTests();
        ASSERT_TRUE(CreateMainWindow());

        std::snprintf(CApp::state().accountName, sizeof CApp::state().accountName, "%s", "acct");
        CApp::state().shardName = "Shard";
        std::snprintf(CApp::state().characterName, sizeof CApp::state().characterName, "%s", "Hero");
        config.install.write("qx.cfg", "AcctID=acct\r\nShadedFonts=off\r\n");
        config.install.write("Desktop/acct/Shard/Hero/qx.cfg",
                             "ShadedFonts=on\r\nGamePlayWindowSize=800x600\r\nFullScreenRes=1024x768\r\n"
                             "HighlightColorFriend=321\r\nMusic=off\r\nRuntimeDebugMsg=on\r\n");
        Options().fullScreen = c.fullScreen ? 1 : 0;  // as the start-up read of the main file left it
        // A returning player in full screen has a layout of its own; a new one in a window has
        // none and gets the default desktop (which would also leave full screen).
        if (c.fullScreen) config.install.write("Desktop/acct/Shard/Hero/desktop.qxs", std::string(4, '\0'));
        DesktopLayout::Reset();
        Macros().assign(1, MakeMacroForScanCode(59, false, false, false));  // gone once macros are read

        SwitchScreenMode();

        EXPECT_TRUE(InWorld());
        EXPECT_TRUE(CApp::session().inWorld);
        // The character's copy was read and its settings reached their owners.
        EXPECT_TRUE(FontManager::ShadedFonts());
        EXPECT_EQ(GetNotorietyHue(2), 321);
        EXPECT_EQ(GraphicManager::GetScreenWidth(), 800);
        EXPECT_EQ(GraphicManager::GetScreenHeight(), 600);
        EXPECT_FALSE(MusicManager::IsEnabled());
        EXPECT_TRUE(SoundManager::IsEnabled());
        EXPECT_TRUE(WindowResizeAllowed());
        EXPECT_EQ(TransparencyCircle::centreX, 400);
        EXPECT_EQ(TransparencyCircle::centreY, 295);
        EXPECT_EQ(DesktopLayout::Get().defaultDesktop, !c.fullScreen);
        EXPECT_TRUE(Macros().empty());
        EXPECT_NE(ItemProps::Display(), nullptr);
        EXPECT_TRUE(qxtest::JournalHas(c.announced));

        EXPECT_EQ(qxp::CurrentScreenMode(), c.mode);
        EXPECT_EQ(TheDisplaySurfaces().active, c.fullScreen);
        if (c.fullScreen) {
            // Full screen at the character's FullScreenRes, now that the player is in the world.
            EXPECT_EQ(TheDisplaySurfaces().surfaceWidth, 1024);
            EXPECT_EQ(TheDisplaySurfaces().surfaceHeight, 768);
        } else {
            // No layout placed the window; the default desktop of a new player then spreads it
            // over the work area, less a strip at the bottom.
            const qxp::WindowRect area = qxp::WorkArea();
            ASSERT_GT(area.right, 0);
            EXPECT_EQ(qxp::ClientSize().width, area.right);
            EXPECT_EQ(qxp::ClientSize().height, area.bottom - 30);
            EXPECT_GE(TheBackBuffer().Width(), 800);
        }

        ReleaseDisplaySurfaces();
        ResetMainWindowForTests();
        DeleteBackBuffer();
        qxp::StopVideo();
        qxp::ClearMessageQueue();
    }
}

}  // namespace
