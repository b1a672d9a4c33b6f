/*
 * Brings the back buffer to the window or to a full-screen surface, and switches between the two
 * modes. A size requested through SetBackBufferSize takes effect when CreateBackBuffer runs, which
 * also marks the whole screen for redrawing. Presenting is bracketed by drawing and erasing the
 * software cursor; in full screen the ring is first unrolled into a separate surface. Presenting
 * and both mode switches hold the same display lock. SwitchScreenMode applies settings and layout
 * for the world, then sets up the current mode again.
 */
#include "graphics/display.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "audio/music_manager.h"
#include "audio/sound_manager.h"
#include "core/app.h"
#include "core/config.h"
#include "core/main_window_ops.h"
#include "core/option_tables.h"
#include "core/qx_report.h"
#include "core/session_view.h"
#include "graphics/back_buffer.h"
#include "graphics/clear_buffer.h"
#include "graphics/dirty_rects.h"
#include "graphics/graphic_tables.h"
#include "graphics/frame_host.h"
#include "graphics/pixel_format.h"
#include "graphics/unicode_font.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "graphics/screen_windows.h"

namespace {

struct DisplayState {
    DisplaySurfaces surfaces;
    qxp::CriticalSection ownLock;
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
};

// A function-local static, so the state is constructed on first use, whatever the order in which
// other globals start.
DisplayState& State() {
    static DisplayState state;
    return state;
}

qxp::CriticalSection& HeldLock() { return DisplayLock::Current().Section(); }

qxp::PixelFormat16 BufferFormat() {
    return PixelFormat::Is565() ? qxp::PixelFormat16::Rgb565 : qxp::PixelFormat16::Rgb555;
}

// Unrolls the ring into the full-screen surface. Only the part of the picture that fits the
// surface is copied: the mode may be smaller than the back buffer.
void CopyToSurface(const BackBuffer& bb, int64_t ringStart, DisplaySurfaces& s) {
    const int32_t w = std::min(bb.Width(), s.surfaceWidth);
    const int32_t h = std::min(bb.Height(), s.surfaceHeight);
    const int64_t total = bb.PixelCount();
    const bool convert = s.surfaceIs565 && !PixelFormat::Is565();
    const uint16_t* src = bb.Pixels();
    for (int32_t y = 0; y < h; ++y) {
        uint16_t* dst = s.surface.data() + int64_t(y) * s.surfaceWidth;
        // Computed in 64 bits and reduced afresh for each row, so any row may begin near the end
        // of the storage.
        int64_t index = (ringStart + int64_t(y) * bb.Width()) % total;
        int32_t x = 0;
        while (x < w) {
            // A row is copied in runs that stop at the end of the storage: with 10 pixels in all,
            // a row of 4 starting at index 8 takes 2 pixels there and 2 from index 0.
            const int32_t run = static_cast<int32_t>(std::min<int64_t>(w - x, total - index));
            if (convert) {
                for (int32_t i = 0; i < run; ++i) {
                    const uint16_t p = src[index + i];
                    // Blue keeps its five low bits while red and green move up one, leaving the
                    // lowest bit of the wider green at 0: 0x7fff becomes 0xffdf.
                    dst[x + i] = static_cast<uint16_t>((p & 0x001f) | ((p & 0x7fe0) << 1));
                }
            } else {
                std::copy(src + index, src + index + run, dst + x);
            }
            x += run;
            index = 0;
        }
    }
}

}  // namespace

DisplaySurfaces& TheDisplaySurfaces() { return State().surfaces; }

qxp::CriticalSection& DisplayLock::Section() { return State().ownLock; }

// The back buffer keeps the offset: it is part of how its pixels are addressed by window.
void SetGameAreaOffset(int32_t x, int32_t y) { TheBackBuffer().SetGameAreaOrigin(x, y); }
int32_t GameAreaOffsetX() { return TheBackBuffer().GameAreaX(); }
int32_t GameAreaOffsetY() { return TheBackBuffer().GameAreaY(); }

// The session's in-world flag, which the application keeps: one flag for the whole program.
bool InWorld() { return CurrentSession().InWorld(); }
void SetInWorld(bool inWorld) { CurrentSession().SetInWorld(inWorld); }

// Only records the wish; the existing buffer keeps its size until CreateBackBuffer runs.
void SetBackBufferSize(int32_t width, int32_t height) {
    State().requestedWidth = width;
    State().requestedHeight = height;
}

bool CreateBackBuffer() {
    BackBuffer& bb = TheBackBuffer();
    // The larger of the requested size and the layout screen wins on each axis, so the game area
    // always fits: 800x600 requested with a 1024x480 screen gives 1024x600.
    const int32_t w = std::max(State().requestedWidth, GraphicManager::GetScreenWidth());
    const int32_t h = std::max(State().requestedHeight, GraphicManager::GetScreenHeight());
    // A buffer of the same size is kept and cleared: no new memory for an unchanged mode. Its
    // pixels are cleared here, where a sprite target left on them is seen.
    if (bb.Width() != w || bb.Height() != h)
        bb.Release();
    else
        ClearBackBuffer();
    if (!bb.Create(w, h)) {
        QXReport::error("CreateBackBuffer: cannot make a back buffer of %d x %d.\n", w, h);
        return false;
    }
    // InvalidateScreen returns at once while this flag is set, so it is dropped first; otherwise
    // the new buffer would get no full-screen rectangle.
    DirtyRectList::SetWholeScreenInvalid(false);
    InvalidateScreen();
    return true;
}

void DeleteBackBuffer() { TheBackBuffer().Release(); }

bool ParseScreenRes(const char* text, int32_t* width, int32_t* height) {
    if (!text) return false;
    int w = 0, h = 0;
    char tail = 0;
    // The trailing %c catches leftover text: "800x600" fills two fields and passes, "800x600a"
    // fills three and is refused.
    if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2) return false;
    // Both outputs are written only after this range check, so a refused text leaves the caller's
    // values alone.
    if (w < 640 || h < 480 || w > 4096 || h > 4096) return false;
    *width = w;
    *height = h;
    return true;
}

bool CreateDisplaySurfaces() {
    DisplaySurfaces& s = State().surfaces;
    if (!qxp::SetScreenMode(qxp::ScreenMode::FullScreen)) return false;
    // Set as soon as the platform has changed mode, because ReleaseDisplaySurfaces goes back to
    // windowed mode only when it finds this mark.
    s.object = true;
    int32_t w = 640, h = 480;
    // Outside the world the size stays 640x480 whatever the option says; inside it, an unusable
    // setting falls back to the same size.
    if (InWorld() && !ParseScreenRes(Options().fullScreenRes, &w, &h)) {
        w = 640;
        h = 480;
    }
    s.surfaceWidth = w;
    s.surfaceHeight = h;
    SetBackBufferSize(w, h);
    SetGameAreaOffset(0, 0);
    GetFrameHost().CreateGumpDC();
    s.flip = Options().pageFlip != 0;
    s.surface.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The full-screen surface is written in 565, the usual layout of 16-bit display modes.
    s.surfaceIs565 = true;
    s.active = true;
    return true;
}

void ReleaseDisplaySurfaces() {
    DisplaySurfaces& s = State().surfaces;
    // Without this mark there is no mode to undo, so a repeated call only clears the active flag.
    if (s.object) {
        qxp::SetScreenMode(qxp::ScreenMode::Windowed);
        s.object = false;
        s.flip = false;
        s.surface.clear();
        s.surface.shrink_to_fit();
    }
    s.active = false;
}

// The lock is held until the cursor has been erased, so a mode switch cannot replace the surface
// halfway through a frame.
void PresentBackBuffer() {
    qxp::CriticalSectionLock hold(HeldLock());
    DisplayState& st = State();
    BackBuffer& bb = TheBackBuffer();
    if (!bb.HasPixels()) return;
    SoftwareCursor& cursor = SoftwareCursor::Current();
    cursor.DrawCursor();

    const int64_t s = bb.WindowStart();

    if (st.surfaces.active) {
        CopyToSurface(bb, s, st.surfaces);
        qxp::FrameView frame;
        frame.pixels = st.surfaces.surface.data();
        frame.width = st.surfaces.surfaceWidth;
        frame.height = st.surfaces.surfaceHeight;
        frame.pitch = st.surfaces.surfaceWidth;
        // CopyToSurface has already straightened the ring, so the surface is read from its first
        // pixel.
        frame.ringStart = 0;
        frame.format =
            st.surfaces.surfaceIs565 || PixelFormat::Is565() ? qxp::PixelFormat16::Rgb565 : qxp::PixelFormat16::Rgb555;
        qxp::PresentFrame(frame);
    } else {
        qxp::FrameView frame;
        // The const overload leaves the buffer's clear mark alone; the writable one would count
        // this read as drawing.
        frame.pixels = std::as_const(bb).Pixels();
        frame.width = bb.Width();
        frame.height = bb.Height();
        frame.pitch = bb.Pitch();
        // The buffer is handed over still as a ring, with the index of window pixel (0, 0) as its
        // start.
        frame.ringStart = s;
        frame.format = BufferFormat();
        qxp::PresentFrame(frame);
    }

    cursor.EraseCursor();
}

namespace {

// A display line in the system text list while RuntimeDebugMsg is on.
void DebugLine(const char* text) {
    if (Config().runtimeDebugMsg) GetScreenWindows().SystemMessage(33, 3, text);
}

// The format must take exactly two ints, the back buffer's width and height at the time of the
// call.
void DebugLineWithSize(const char* format) {
    if (!Config().runtimeDebugMsg) return;
    char text[256];
    std::snprintf(text, sizeof(text), format, TheBackBuffer().Width(), TheBackBuffer().Height());
    DebugLine(text);
}

// The per-character settings over the main file.
void ReadCharacterConfig() { CAppCore::readConfig(kMainConfigFile, 1); }

}  // namespace

void SwitchToFullScreenMode() {
    {
        qxp::CriticalSectionLock hold(HeldLock());
        DisplaySurfaces& s = State().surfaces;
        // Read before CreateDisplaySurfaces, which requests a new buffer size;
        // SwitchToWindowedMode returns to these values.
        s.savedWidth = TheBackBuffer().Width();
        s.savedHeight = TheBackBuffer().Height();
        CreateDisplaySurfaces();
    }
    Options().fullScreen = 1;
    SaveConfigOptions();
    DebugLineWithSize("Switching to Full Screen Mode %dx%d");
}

void SwitchToWindowedMode() {
    {
        // The lock covers only the surface and size changes; saving the options and the debug line
        // come after its release.
        qxp::CriticalSectionLock hold(HeldLock());
        ReleaseDisplaySurfaces();
        const DisplaySurfaces& s = State().surfaces;
        // Without a positive saved size, the window and the requested buffer size stay as they
        // are.
        if (s.savedWidth > 0 && s.savedHeight > 0) {
            // The window's size message makes the gump layer re-make the back buffer.
            if (qxp::WindowExists()) qxp::SetClientSize(s.savedWidth, s.savedHeight);
            SetBackBufferSize(s.savedWidth, s.savedHeight);
        }
    }
    Options().fullScreen = 0;
    SaveConfigOptions();
    DebugLineWithSize("Switching to Windowed Mode %dx%d");
}

void SwitchScreenMode() {
    UnicodeSetStyle(0);
    UnicodeSetFont(1);

    // The character's own settings now that the names are known.
    std::snprintf(Options().gamePlayWindowSize, sizeof Options().gamePlayWindowSize, "%s", "640x480");
    ReadCharacterConfig();

    // Follows ReadCharacterConfig, so the sound and music switches act on the settings just read.
    MusicManager::SetEnabled(Options().music != 0);
    SoundManager::SetEnabled(Options().sound != 0);
    if (Options().sound) SoundManager::SetVolume(Options().soundVol);
    CAppCore::LoadMacros();

    ScreenWindows& windows = GetScreenWindows();
    windows.ShowGameArea();
    // Must precede the full-screen branch below: CreateDisplaySurfaces looks at fullScreenRes only
    // while InWorld() is true.
    SetInWorld(true);
    windows.RedrawInputLine();

    windows.SetFullScreen(Options().fullScreen != 0);

    windows.CloseAllWindows();
    // The layout, with the settings beside it (macros, skill groups and names, character
    // data, the multi cache).
    windows.LoadDesktop();

    SetWindowResizeAllowed(true);
    DisplayWorld::Current().PlacePlayerView(GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight());

    if (State().surfaces.active) {
        DebugLine("Using Full Screen Mode...");
        // Full screen again at the configured FullScreenRes, now that the player is in the world.
        SwitchToWindowedMode();
        ReadCharacterConfig();
        // SwitchToWindowedMode has just saved fullScreen as 0; this call sets it back to 1 and
        // saves again.
        SwitchToFullScreenMode();
        windows.RefreshGameAreaEdges();
    } else {
        DebugLine("Using Windowed Mode...");
        windows.RefreshGameAreaEdges();
        GetFrameHost().CreateGumpDC();
        if (windows.DesktopLoading())
            SetMainWindowRect(0, 0, GraphicManager::GetScreenWidth(), GraphicManager::GetScreenHeight());
    }
    InvalidateScreen();

    if (windows.DefaultDesktop() && !Options().fullScreen) {
        const qxp::WindowRect area = qxp::WorkArea();
        // Leaves 30 pixels free at the bottom: a work area ending at 1920, 1080 gives a window of
        // 1920x1050. The desktop is placed at the edges only afterwards.
        if (area.right > 0 && area.bottom > 0) SetMainWindowRect(0, 0, area.right, area.bottom - 30);
        windows.PlaceDesktopAtEdges();
    }

    windows.OpenPropertiesDisplay();
}

// An empty hook means real presentation; a stored function replaces it for the overload that takes
// a rectangle.
std::function<void(const ScreenRect&)>& BackBufferPresentHook() {
    static std::function<void(const ScreenRect&)> hook;
    return hook;
}

// The rectangle reaches only the hook; without one the whole buffer is presented.
void PresentBackBuffer(const ScreenRect& rect) {
    if (const auto& hook = BackBufferPresentHook())
        hook(rect);
    else
        PresentBackBuffer();
}

int32_t WindowWidth() {
    const int32_t w = TheBackBuffer().Width();
    // Until a back buffer exists its width is 0, and the layout screen's width stands in.
    return w > 0 ? w : GraphicManager::GetScreenWidth();
}

int32_t WindowHeight() {
    const int32_t h = TheBackBuffer().Height();
    return h > 0 ? h : GraphicManager::GetScreenHeight();
}
