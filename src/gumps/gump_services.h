// What the gump layer asks of its neighbours, in one place: the window and game-area geometry
// of the display, the application's closing flag, the player's war mode and the current facet
// for the cursors, the world objects a gump shows, the object under the pointer for the help
// hovering, and the art seams tests use. The services that are not built yet keep a least
// body here whose FIXME names the owner.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/screen_rect.h"

class CGump;
class CObj;  // world object (world model); the gump layer only holds pointers to it

namespace gumpsvc {

// One decoded cursor art image, 15-bit colours, 0 transparent.
struct CursorArt {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;
};

// Seams for tests, in one place so a test can reset them.
struct Services {
    // Art seams for tests: when set they answer in place of the graphics layer's gump art
    // and cursor art.
    std::function<bool(int32_t id, int32_t& w, int32_t& h)> artSize;
    std::function<uint16_t(int32_t id, int32_t x, int32_t y)> artPixel;
    std::function<CursorArt(int32_t artId)> cursorArt;
    // Tests watch the presentation here; unset: graphics' PresentBackBuffer, which draws and
    // erases the software cursor around the copy under the display lock.
    std::function<void(const ScreenRect&)> presentBackBuffer;
    // Tests put what lies under the pointer in the game area here; unset: the picking of the
    // drawn world.
    std::function<CObj*(int32_t x, int32_t y)> objectUnderPointer;
};

Services& Get();
void Reset();  // back to the defaults above

// The window client size: the back buffer's size, the layout size while there is none.
int32_t WindowWidth();
int32_t WindowHeight();

// The game area: its top-left corner in the window (the display's offset) and its size (the
// layout size).
int32_t GameAreaX();
int32_t GameAreaY();
int32_t GameAreaWidth();
int32_t GameAreaHeight();
void MoveGameArea(int32_t x, int32_t y);

// The application is closing (the main window went, or a quit is under way): gumps commit
// nothing and the cursor is no longer drawn.
bool ApplicationClosing();
// While a gump deletes its children, and while the application closes, a gump losing the
// focus commits nothing.
class ChildTeardown {
public:
    ChildTeardown();
    ~ChildTeardown();
    ChildTeardown(const ChildTeardown&) = delete;
    ChildTeardown& operator=(const ChildTeardown&) = delete;
};
bool FocusCommitsSuppressed();

// The player exists and is in war mode (its own war flag).
bool PlayerInWarMode();
int32_t CurrentFacet();
// `Mouse`: the cursor is drawn between frames; `CombatHueColor`: the war cursors' tint.
bool MouseOption();
uint16_t CombatHueColor();

// The dynamic world object (item or mobile) drawn under a window point in the game area, or
// null; and the object help request for it.
CObj* HelpCandidateAt(int32_t x, int32_t y);
void SendObjectHelpRequest(CObj* object);

// The end of a frame: the finished back buffer goes to the window.
void PresentBackBuffer(const ScreenRect& rect);

// Gump art size and pixel (the graphics layer unless a test seam is set), and a cursor art
// image decoded to 15-bit pixels (empty when missing).
void GetGumpArtSize(int32_t id, int32_t& w, int32_t& h);
uint16_t GetGumpArtPixel(int32_t id, int32_t x, int32_t y);
CursorArt GetCursorArt(int32_t artId);

// The world object a gump shows.
bool ObjIsPlayer(const CObj* object);
bool ObjIsMobile(const CObj* object);
bool ObjIsContainer(const CObj* object);
uint32_t ObjSerial(const CObj* object);
// Clears the object's gump links (attached, message and amount gump) that name g.
void ForgetGumpOfObject(CObj* object, CGump* g);
// Gives the window's held minimised-window slot back (minimized_slots.h).
void FreeMinimizedSlot(CGump* g);
// The mouse left every object: the item properties display hides (ItemProps::Hide).
void ItemPropsHide();
// The gump a speech gump (CBarkGump) is anchored to; null for none.
CGump* BarkAnchor(CGump* bark);
// The chat input line is drawn again (CInputWindow::Redraw), when there is one.
void RedrawInputLine();

}  // namespace gumpsvc
