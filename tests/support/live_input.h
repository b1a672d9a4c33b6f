// What the end-to-end tests of the running client need to find things on screen and press on
// them through the window procedure: points over world objects (as the real picking finds them),
// over items in a container window and over a window's own points, and presses and clicks.
#pragma once
#include <cstdint>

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

}  // namespace qxtest
