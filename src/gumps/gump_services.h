// What the gump layer needs from its neighbours (application core, graphics, world model,
// platform window) while those are being built. Every entry here is a stand-in with the least
// body the gump layer needs, kept in one place so each can be swapped for the real service in
// one edit. Tests set the values directly.
//
// FIXME: replace each stand-in with the neighbour's own interface once it lands:
//   ScreenRect, BackBufferView, GetGumpArtSize, GetGumpArtPixel, game-area geometry -> graphics
//   in-world / quitting flags, options                                               -> core
//   CObj queries and links                                                           -> world model
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CGump;
class CObj;  // world object (world model); the gump layer only holds pointers to it

namespace gumpsvc {

// FIXME: the graphics subsystem's ScreenRect. {left, top, right, bottom}, right and bottom
// exclusive.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The back buffer as the gump layer addresses it: W x H 16-bit pixels, pitch W, whose top-left
// window pixel lies at `ringOffset` (the view scrolls it like a ring).
// FIXME: the graphics subsystem's BackBuffer.
struct BackBufferView {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t ringOffset = 0;
    bool is565 = true;

    bool valid() const { return pixels != nullptr && width > 0 && height > 0; }
    // Index of window pixel (x, y) in `pixels`, wrapping like the ring; the caller clips x, y.
    size_t indexOf(int32_t x, int32_t y) const {
        const int64_t total = int64_t(width) * height;
        int64_t i = (int64_t(ringOffset) + int64_t(y) * width + x) % total;
        if (i < 0) i += total;
        return size_t(i);
    }
};

// One decoded cursor art image, 15-bit colours, 0 transparent.
struct CursorArt {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;
};

// All stand-in state, in one place so a test can reset it.
struct Services {
    // Window client size (the back buffer's size).
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    // GameAreaPosition and the game area's size.
    int32_t gameAreaX = 0;
    int32_t gameAreaY = 0;
    int32_t gameAreaWidth = 640;
    int32_t gameAreaHeight = 480;
    // CApp flags.
    bool inWorld = false;
    bool quitting = false;  // QuitPending / ApplicationClosing
    bool playerWarMode = false;
    bool havePlayer = false;
    int32_t currentFacet = 0;
    // Options read by the gump layer.
    bool offsetGumps = false;
    bool mouseOption = true;  // `Mouse`: draw the cursor between frames
    uint16_t combatHueColor = 0;
    bool popupHelpEnabled = true;
    uint32_t popupHelpPreDelay = 1000;
    bool popupHelpPersistant = true;
    // Gump art: size and pixel by id. Unset: no art at all.
    std::function<bool(int32_t id, int32_t& w, int32_t& h)> artSize;
    std::function<uint16_t(int32_t id, int32_t x, int32_t y)> artPixel;
    // Cursor art by art id. Unset or empty result: no image.
    std::function<CursorArt(int32_t artId)> cursorArt;
    // Where presentation draws the cursor.
    BackBufferView backBuffer;
    // FIXME: the dynamic world object (item or mobile) drawn under a screen point in the game
    // area (graphics draw lists, world model), and the object help request 0xB6 for it (network).
    std::function<CObj*(int32_t x, int32_t y)> helpCandidateAt;
    std::function<void(CObj* object)> sendObjectHelpRequest;
    // FIXME: graphics PresentBackBuffer (draws and erases the software cursor around the copy).
    std::function<void(const ScreenRect&)> presentBackBuffer;
};

Services& Get();
void Reset();  // back to the defaults above

// FIXME: graphics GetGumpArtSize / GetGumpArtPixel.
void GetGumpArtSize(int32_t id, int32_t& w, int32_t& h);
uint16_t GetGumpArtPixel(int32_t id, int32_t x, int32_t y);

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
