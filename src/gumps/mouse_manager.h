// MouseManager: turns the window's mouse messages into gump events (capture, presses, drags,
// releases, move / move-away / idle notices to the gump under the pointer), keeps the pointer
// position, and owns the cursor: the requested shape, the busy count, the cursor images and
// the software cursor that is drawn into each presented frame and, between frames, onto the
// screen by the 25 ms timer thread.
//
// A module singleton; all state lives in one record in mouse_manager.cpp. Gumps, the capture
// and the mouse-over gump are touched only on the main thread. The position, the cursor id and
// the cursor bounds are shared with the timer thread under their locks; the requested cursor
// and the changed flag are atomics; what the timer needs of the world, the program and the
// options comes from a copy each GUI tick publishes. The display lock is recursive:
// presentation holds it while the cursor drawing takes it again.
#pragma once
#include <cstdint>

#include "platform/sync.h"

class CGump;

class MouseManager {
public:
    static void startup();
    static void shutdown();

    // Window procedure, window-client coordinates.
    static void OnLButtonDown(int32_t x, int32_t y);
    static void OnLButtonUp(int32_t x, int32_t y);
    static void OnRButtonDown(int32_t x, int32_t y);
    static void OnRButtonUp(int32_t x, int32_t y);

    // Main thread: the pointer's position, then the shape.
    static void SetPosition(int32_t x, int32_t y);
    // What the 25 ms timer does each tick (timer thread): update the shape, take the position
    // and, when it or the cursor changed, draw the software cursor. It reads the war flag, the
    // facet and the game area only from the copy the last GUI tick published.
    static void TimerTick(int32_t x, int32_t y);

    // GUI tick, before CGumpManager::Update. It also publishes the war flag, the facet and the
    // game area for the timer thread; everything else on the main thread reads them live.
    static void Update();
    static void UpdateHelpHovering();

    static void SetCapture(CGump* gump);
    static CGump* GetCapture();
    static void ReleaseCaptureOf(CGump* gump);

    // The pointer's hot pixel.
    static void GetPosition(int32_t& x, int32_t& y);
    static void GetPressPosition(int32_t& x, int32_t& y);
    static uint32_t GetPressedObject();
    static bool IsLeftDown();
    static bool IsRightDown();
    static bool WasShiftAtRelease();

    static int32_t GetDirection(bool allowOutside);
    static bool IsNearCenter();
    static void GetWorldPositionAt(int32_t screenX, int32_t screenY, int32_t& worldX, int32_t& worldY);
    static CGump* GetRightClickGump(int32_t x, int32_t y);

    // ---- Cursors ----
    static constexpr int32_t kCursorCount = 46;
    static constexpr int32_t kNormalSetOffset = 23;
    static constexpr int32_t kPlainPointer = 17;
    static constexpr int32_t kTargetCursor = 19;
    static constexpr int32_t kBusyCursor = 20;
    static constexpr int32_t kFirstCursorArt = 24659;
    static constexpr int32_t kCursorImageCount = 39;

    static void SetCursor(int32_t id);
    static void BeginBusy();
    static void EndBusy();
    static int32_t GetBusyCount();
    static int32_t GetRequestedCursor();
    static bool IsCursorChanged();
    static int32_t GetCurrentCursor();
    // Main thread (the timer thread updates the shape through TimerTick).
    static void UpdateCursorShape();
    static void LoadCursors();
    static void SetCursorVisible(bool visible);
    // Presentation, under the display lock: into the back buffer just before the copy to the
    // screen, and out of it right after.
    static void DrawCursor();
    static void EraseCursor();
    // Between frames, on the screen (timer thread: the image set from the published copy).
    static void DrawSoftwareCursor(bool takeDisplayLock);
    static void GetCursorSize(int32_t& w, int32_t& h);
    // Hotspot of a loaded cursor entry; 0, 0 otherwise.
    static void GetHotspot(int32_t id, int32_t& x, int32_t& y);

    // The display lock (graphics takes it to present and to switch the screen mode).
    static qxp::CriticalSection& DisplayLock();
};

// The two-press counter a gump keeps for double clicks, against the system double-click time.
struct GumpClickCounter {
    int32_t count = 0;  // 0 none, 1 one press seen, 2 second press within the double-click time
    uint32_t pressTime = 0;

    // A press; returns the new count.
    int32_t Press();
    // The idle tick: a single press older than the double-click time is forgotten.
    void Idle();
    void Reset() { count = 0; }
};

// The system double-click time in milliseconds.
uint32_t GetDoubleClickTime();
