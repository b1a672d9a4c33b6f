// What the end-to-end tests of the running client need to find things on screen and press on
// them through the window procedure: points over world objects (as the real picking finds them),
// over items in a container window and over a window's own points, and presses and clicks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/screen_rect.h"
#include "support/running_client.h"

class CContainerGump;
class CGump;
class CObj;

namespace qxtest {

struct Point {
    int32_t x = -1, y = -1;
    bool found() const { return x >= 0; }
};

// The window point of the game area's top-left corner.
Point GameAreaOrigin();
// No window covers the game area at this game-area point.
bool OverGameArea(int32_t x, int32_t y);
// A window point over the world object as the real picking finds it (not found: x = -1).
Point ScreenPointOfObject(const CObj* object);
// A window point over the contained item in its container's window.
Point ScreenPointInWindow(CContainerGump* window, const CObj* item);
// The window point of a point of the gump.
Point ScreenPointOfGump(CGump* gump, int32_t x, int32_t y);

// The left button pressed at the point (the pointer moves there first), and released.
void Press(Point p);
void Release(Point p);
// A press and a release at the point.
void Click(Point p);
// The right button pressed and released at the point.
void RightClick(Point p);

// The part of the presented frames a test asks for, as 8-bit RGB rows (the windows are in the
// back buffer only between their drawing and the presentation), and how many frames went out.
struct PresentedPart {
    ScreenRect part{};
    std::vector<uint8_t> rgb;
    size_t count = 0;
};
PresentedPart& Presented();
// Makes the program present through the capture; a pass calls it each time (the program's
// start-up puts its own presentation back).
void CapturePresentedFrames();

// The last frame the capture saw presented, whole, in screen order as the back buffer held it
// (16-bit pixels), and how many frames went out since the capture was last reset. Kept beside
// Presented() by the same capture.
struct PresentedFrame {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    size_t count = 0;
    bool empty() const { return pixels.empty(); }
    // The pixel at the screen point (the caller keeps it on the frame).
    uint16_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The part as 8-bit RGB rows, as the golden images keep them; empty when the part does not
    // lie inside the frame.
    std::vector<uint8_t> Rgb(const ScreenRect& part) const;
};
const PresentedFrame& LastPresented();
// Forgets the frames seen so far (both the whole frame and Presented()).
void ResetPresentedFrames();

// The login through the window procedure as the shard's tester, the shard and the first
// character chosen: a pass calls Drive until it answers true, once the player is in the world
// and `ready` (when given) holds.
class WorldEntry {
public:
    bool Drive(const std::function<bool()>& ready = {});
    LoginChoices& choices() { return choices_; }

private:
    int pass_ = 0;
    bool typed_ = false;
    LoginChoices choices_;
};

}  // namespace qxtest
