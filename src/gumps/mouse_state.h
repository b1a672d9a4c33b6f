// The mouse manager's state, shared by its routing (mouse_manager.cpp) and its cursor code
// (cursors.cpp). Nothing outside those two files includes this.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "gumps/gump.h"
#include "platform/sync.h"

class CGump;
class CObj;

namespace mousestate {

struct CursorEntry {
    int32_t firstArt = -1;
    int32_t lastArt = -1;
    uint8_t hotspotX = 0;
    uint8_t hotspotY = 0;
    int32_t largestWidth = 0;
    int32_t largestHeight = 0;
    bool loaded = false;
};

struct CursorImage {
    int32_t width = 0;  // even
    int32_t height = 0;
    std::vector<uint16_t> setA;  // war mode and facet 0
    std::vector<uint16_t> setB;  // outside war mode on the other facets
};

struct State {
    bool started = false;
    // Main thread.
    GumpRef<CGump> capture;
    int32_t pressX = 0, pressY = 0;
    uint32_t pressedObject = 0;
    bool leftDown = false, rightDown = false;
    bool shiftAtRelease = false;
    int32_t lastX = -1, lastY = 1;
    // Help hovering.
    int32_t hoverState = 0;
    uint32_t hoverStart = 0;
    CObj* hoverObject = nullptr;
    uint32_t requestTime = 0;
    int32_t hoverX = 0, hoverY = 0;

    // Position lock.
    int32_t rawX = 0, rawY = 0;
    // Cursor-index lock.
    int32_t currentCursor = -1;
    int32_t currentImage = -1;  // art id of the current cursor's image
    // Image-bounds lock.
    int32_t boundsWidth = 0, boundsHeight = 0;

    int32_t busyCount = 0;
    bool setBRecoloured = false;

    CursorEntry table[46];
    CursorImage images[39];
    int32_t bitmapWidth = 4, bitmapHeight = 4;
    std::vector<uint16_t> savedBackground;
    std::vector<uint16_t> composition;
    // Where the saved background came from (window coordinates) and its size.
    bool backgroundSaved = false;
    bool drawnIntoBackBuffer = false;  // DrawCursor saved the back buffer for EraseCursor
    int32_t savedX = 0, savedY = 0, savedW = 0, savedH = 0;
};

State& Get();
void Reset();

// Locks, in their order: display, position, cursor index, image bounds.
qxp::CriticalSection& DisplayLock();
qxp::CriticalSection& PositionLock();
qxp::CriticalSection& CursorIndexLock();
qxp::CriticalSection& ImageBoundsLock();

// Requested cursor and the changed flag, exchanged atomically.
std::atomic<int32_t>& RequestedCursor();
std::atomic<int32_t>& CursorChanged();
// Set once the system cursor is hidden; read by the timer thread.
std::atomic<bool>& SoftwareCursorVisible();

// What the cursor depends on outside the mouse manager: the player's war flag, the facet and
// the game area for its shape and colours; whether the program is closing and the `Mouse`
// option for drawing between frames.
struct WorldView {
    bool warMode = false;
    int32_t facet = 0;
    int32_t areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    bool closing = false;
    bool drawBetweenFrames = true;  // the option's default
};
// Main thread: the values as they are now, read from the player, the map, the layout, the
// program's state and the options.
WorldView LiveView();
// The copy the timer thread reads instead: it never touches the player object, the layout or
// the flags the main thread changes and frees. MouseManager::Update, the GUI tick, refreshes
// it; until the first tick it holds the defaults (no game area: the plain pointer).
void PublishView(const WorldView& view);
WorldView PublishedView();
// Whether the image comes from set B (outside war mode on a facet other than 0).
bool UsesSetB(const WorldView& world);
// The cursor direction (-1 outside the game area unless allowOutside) and the nearness to the
// game area's centre.
int32_t DirectionIn(const WorldView& world, bool allowOutside);
bool NearCenterIn(const WorldView& world);
// The shape the requested cursor, the position and the view give (either thread, each
// with its own view).
void UpdateShape(const WorldView& world);
// The software cursor drawn on the screen between frames, with the set the view picks.
void DrawOnScreen(const WorldView& world, bool takeDisplayLock);

void InitCursorTable();
void FreeCursorImages();

}  // namespace mousestate
