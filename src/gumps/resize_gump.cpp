/*
 * Shows a white outline while a window is being resized and gives the window its new size on
 * release. A resize callback works out the limits for its window and creates a CResizeGump, which
 * takes the mouse capture and builds four thin child gumps as its sides. Each drag goes through
 * SetCurrentSize, which limits the size and then repositions and refills the sides. Button release
 * passes the final size to the target, if it is still alive, and the outline deletes itself.
 */
#include "gumps/resize_gump.h"

#include <algorithm>

#include "core/memory_manager.h"
#include "graphics/pixel_format.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/gump_simple.h"
#include "gumps/mouse_manager.h"
#include "gumps/upper_windows.h"

namespace {

// An odd value goes up by one, so 93 becomes 94 while 98 stays; INT32_MAX is left as it is because
// adding one would overflow.
int32_t EvenUp(int32_t v) { return (v & 1) != 0 && v < INT32_MAX ? v + 1 : v; }

uint16_t White() { return PixelFormat::Is565() ? uint16_t(0xffff) : uint16_t(0x7fff); }

// Sizes beyond what a pixel block can hold are not windows anyone can see.
constexpr int32_t kLargest = 0x7ffe;

}  // namespace

CResizeGump::CResizeGump(int32_t px, int32_t py, int32_t /*w*/, int32_t /*h*/, int32_t minW, int32_t minH, int32_t maxW,
                         int32_t maxH, CGump* targetGump, int32_t modeFlag) {
    nameTag = "resize gump";
    x = normalX = minimizedX = px;
    y = normalY = minimizedY = py;
    target = targetGump;
    mode = modeFlag;
    // kLargest is itself even, so rounding up after the clamp can't push a width past it.
    minWidth = EvenUp(std::clamp(minW, 0, kLargest));
    minHeight = std::clamp(minH, 0, kLargest);
    maxWidth = EvenUp(std::clamp(maxW, 0, kLargest));
    maxHeight = std::clamp(maxH, 0, kLargest);
    // The minimum wins when the limits cross. A tall window at y 300 in a client 480 high gets a
    // maximum of 480 - 300 - 20 = 160, which is raised to its minimum of 220. Without this the
    // std::clamp calls in SetCurrentSize would have a low bound above the high one, which is
    // undefined.
    maxWidth = std::max(maxWidth, minWidth);
    maxHeight = std::max(maxHeight, minHeight);
    // The gump itself takes the largest size it can reach; the size being shown is kept apart in
    // currentWidth and currentHeight.
    width = stride = maxWidth;
    height = maxHeight;
    for (int32_t i = 0; i < 4; ++i) {
        edges[i] = new CDumbGump(0, 0, this, kEdge, kEdge, 0, nullptr, -1);
        CGumpManager::AddGump(edges[i], this, 1);
    }
    // The grip: where the pointer is inside the target, so the corner starts under it.
    int32_t gx = 0, gy = 0;
    if (CGump::IsAlive(target)) {
        int32_t mx = 0, my = 0, tx = 0, ty = 0;
        MouseManager::GetPosition(mx, my);
        target->GumpToScreenCoords(tx, ty);
        gx = mx - tx;
        gy = my - ty;
    }
    // With a dead target the grip is still (0, 0), so the outline starts at its minimum size.
    SetCurrentSize(gx, gy);
    MouseManager::SetCapture(this);
}

CResizeGump::~CResizeGump() { MouseManager::ReleaseCaptureOf(this); }

void CResizeGump::SetCurrentSize(int32_t w, int32_t h) {
    // Both width limits are even, so rounding after the clamp stays in range: with a maximum of
    // 400, 399 becomes 400.
    currentWidth = EvenUp(std::clamp(w, minWidth, maxWidth));
    currentHeight = std::clamp(h, minHeight, maxHeight);
    RefillEdges();
}

void CResizeGump::RefillEdges() {
    // top, right, bottom, left
    const int32_t cw = std::max(currentWidth, kEdge), ch = std::max(currentHeight, kEdge);
    // Each row is x, y, width, height. At 100 by 80 the right side is 2 by 80 at x 98 and the
    // bottom is 100 by 2 at y 78. The lower bound of kEdge on cw and ch keeps these offsets from
    // going negative.
    const int32_t sizes[4][4] = {
        {0, 0, cw, kEdge}, {cw - kEdge, 0, kEdge, ch}, {0, ch - kEdge, cw, kEdge}, {0, 0, kEdge, ch}};
    for (int32_t i = 0; i < 4; ++i) {
        CDumbGump* e = edges[i];
        if (!CGump::IsAlive(e)) continue;
        e->x = sizes[i][0];
        e->y = sizes[i][1];
        // A side gets a new pixel block only when its size changed or it has none; a side that
        // merely moved keeps its block.
        if (e->width != sizes[i][2] || e->height != sizes[i][3] || e->frames[0] == nullptr) {
            FreePixelBlock(e->frames[0], "dumb frame0");
            e->width = e->stride = sizes[i][2];
            e->height = sizes[i][3];
            e->frames[0] = AllocPixelBlock(e->width, e->height, "dumb frame0");
        }
        if (uint16_t* px = PixelBlockPixels(e->frames[0]))
            std::fill(px, px + size_t(e->width) * size_t(e->height), White());
    }
}

void CResizeGump::SaveUnder(const ScreenRect& clip) {
    for (CDumbGump* e : edges)
        if (CGump::IsAlive(e)) e->SaveUnder(clip);
}

void CResizeGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    for (CDumbGump* e : edges)
        if (CGump::IsAlive(e)) e->Draw(clip);
}

// The outline sits at the target's own position, so the pointer's offset inside it serves directly
// as the wanted width and height.
void CResizeGump::HandleMouseDrag(int32_t px, int32_t py) { SetCurrentSize(px, py); }

void CResizeGump::OnLButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // The target may have closed while the outline was up.
    if (CGump::IsAlive(target)) target->Resize(currentWidth, currentHeight, mode);
    // Must stay last, since no member may be touched once the object is gone.
    delete this;
}

namespace ResizeCallbacks {
namespace {

void Start(CGump* w, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH, int32_t mode, int32_t startW,
           int32_t startH) {
    if (!CGump::IsAlive(w)) return;
    auto* outline = new CResizeGump(w->x, w->y, startW, startH, minW, minH, maxW, maxH, w, mode);
    CGumpManager::AddGump(outline, nullptr, 1);
}

// The scroll-shaped windows: fixed width, from a minimum height to the bottom of the client.
void Tall(CGump* w, int32_t minHeight) {
    if (!CGump::IsAlive(w)) return;
    // The same value is given as minimum and maximum width, so only the height can change.
    Start(w, w->width, minHeight, w->width, WindowHeight() - w->y - 20, 0, w->width, w->height);
}

// The chat family: free in both directions up to the client's right and bottom edges.
void Free(CGump* w) {
    if (!CGump::IsAlive(w)) return;
    Start(w, 93, 98, WindowWidth() - w->x, WindowHeight() - w->y, 0, w->width, w->height);
}

}  // namespace

void OnResizeSkills(CGump* w) { Tall(w, 220); }
void OnResizeTall(CGump* w) { Tall(w, 220); }
void OnResizeBulletin(CGump* w) { Tall(w, 260); }
void OnResizeGMChat(CGump* w) { Free(w); }
void OnResizeMessenger(CGump* w) { Free(w); }
void OnResizeChat(CGump* w) { Free(w); }

void OnResizeEscalate(CGump* w) {
    if (!CGump::IsAlive(w)) return;
    Start(w, 200, 150, WindowWidth() - w->x, WindowHeight() - w->y, 0, w->width, w->height);
}

void OnResizeChatText(CGump* w) {
    if (!CGump::IsAlive(w)) return;
    // The chat window's message area is what this corner sizes; the outline starts from it.
    int32_t startW = w->width, startH = w->height;
    if (w->IsChatGump()) {
        int32_t messageW = 0, messageH = 0;
        ChatWindows::Current().ChatMessageArea(w, messageW, messageH);
        startW = messageW + 5;
        startH = messageH + 4;
    }
    // The limits come from the whole window less a fixed border, and mode 1, unlike the 0 of the
    // other callbacks, reaches the target's Resize.
    Start(w, 39, 80, w->width - 60, w->height - 8, 1, startW, startH);
}

}  // namespace ResizeCallbacks
