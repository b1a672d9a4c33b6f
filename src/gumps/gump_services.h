// What the gump layer needs from neighbours that are not in the tree yet (the display code of
// graphics, the world model, the character windows, speech gumps, popup menus, the network
// builders), plus the art seams tests use. Every stand-in has the least body the gump layer
// needs and sits here so it can be swapped for the real service in one edit.
//
// FIXME: replace each stand-in with the neighbour's own interface once it lands:
//   window client size, game-area geometry                                          -> graphics
//   quitting flag, player war mode, current facet                                      -> core / world model
//   CObj queries and links, help-hover candidate and request                           -> world model / network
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

// All stand-in state, in one place so a test can reset it.
struct Services {
    // Window client size while no back buffer exists (WindowWidth / WindowHeight).
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    // GameAreaPosition and the game area's size.
    int32_t gameAreaX = 0;
    int32_t gameAreaY = 0;
    int32_t gameAreaWidth = 640;
    int32_t gameAreaHeight = 480;
    // Application flags.
    bool quitting = false;  // QuitPending / ApplicationClosing
    bool playerWarMode = false;
    bool havePlayer = false;
    int32_t currentFacet = 0;
    // Art seams for tests: when set they answer in place of the graphics layer's gump art
    // and cursor art.
    std::function<bool(int32_t id, int32_t& w, int32_t& h)> artSize;
    std::function<uint16_t(int32_t id, int32_t x, int32_t y)> artPixel;
    std::function<CursorArt(int32_t artId)> cursorArt;
    // FIXME: the dynamic world object (item or mobile) drawn under a screen point in the game
    // area (graphics draw lists, world model), and the object help request 0xB6 for it (network).
    std::function<CObj*(int32_t x, int32_t y)> helpCandidateAt;
    std::function<void(CObj* object)> sendObjectHelpRequest;
    // Tests watch the presentation here; unset: graphics' PresentBackBuffer, which draws and
    // erases the software cursor around the copy under the display lock.
    std::function<void(const ScreenRect&)> presentBackBuffer;
};

Services& Get();
void Reset();  // back to the defaults above

// The window client size: the back buffer's size once it exists.
// FIXME: the graphics layer's window size once the display code lands.
int32_t WindowWidth();
int32_t WindowHeight();

// The end of a frame: the finished back buffer goes to the window.
void PresentBackBuffer(const ScreenRect& rect);

// Gump art size and pixel (the graphics layer unless a test seam is set), and a cursor art
// image decoded to 15-bit pixels (empty when missing).
void GetGumpArtSize(int32_t id, int32_t& w, int32_t& h);
uint16_t GetGumpArtPixel(int32_t id, int32_t x, int32_t y);
CursorArt GetCursorArt(int32_t artId);

// FIXME: world model queries on the object a gump shows.
inline bool ObjIsPlayer(const CObj*) { return false; }
inline bool ObjIsMobile(const CObj*) { return false; }
inline bool ObjIsContainer(const CObj*) { return false; }
inline uint32_t ObjSerial(const CObj*) { return 0; }
// FIXME: world model: clear the object's gump link and container-gump link when they name g.
inline void ForgetGumpOfObject(CObj*, CGump*) {}
// FIXME: character windows: FreeMinimizedSlot.
inline void FreeMinimizedSlot(CGump*) {}
// FIXME: character windows: ItemProps::Hide.
inline void ItemPropsHide() {}
// FIXME: speech gumps: the gump a speech gump is anchored to, or null.
inline CGump* BarkAnchor(CGump*) { return nullptr; }
// FIXME: chat input line: CInputWindow::Redraw.
inline void RedrawInputLine() {}
// FIXME: server popup menus: IsPopupMenuOpen / PopupMenuHitTest / ClosePopupMenu.
inline bool IsPopupMenuOpen() { return false; }
inline bool PopupMenuHitTest(int32_t, int32_t) { return false; }
inline void ClosePopupMenu() {}

}  // namespace gumpsvc
