/*
 * Builds a draggable modal box centred in the window: the constructor takes the modal slot and
 * draws the art into the frame, the mouse methods move it, and the destructor gives the slot back.
 */
#include "gumps/modal_box_gump.h"

#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"

namespace {

constexpr int32_t kBoxArt = 2070;

int32_t BoxSide(bool wantWidth) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(kBoxArt, w, h);
    return wantWidth ? w : h;
}

}  // namespace

CModalBoxGump::CModalBoxGump(const char* name, const char* frameTag)
    : CGump(0, 0, nullptr, nullptr, 1, BoxSide(true), BoxSide(false)) {
    nameTag = name;
    CGumpManager::SetModalGump(this);
    x = normalX = WindowWidth() / 2 - width / 2;
    y = normalY = WindowHeight() / 2 - height / 2;
    frames[0] = AllocPixelBlock(width, height, frameTag);
    if (uint16_t* block = frames[0]) DrawGumpArt(SpanCopyTransparent, kBoxArt, 0, 0, block + 2, width, height);
}

CModalBoxGump::~CModalBoxGump() {
    // Clears the slot only while it still holds this box, so a box made modal later stays modal.
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
}

void CModalBoxGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging_ = true;
    pressX = px;
    pressY = py;
}

void CModalBoxGump::HandleMouseDrag(int32_t px, int32_t py) {
    // The press point is in gump coordinates and stays fixed: pressed at 10 and now at 14, the box
    // moves by 4.
    if (dragging_) MoveBy(px - pressX, py - pressY, true, true);
}

void CModalBoxGump::OnLButtonUp(int32_t, int32_t) {
    dragging_ = false;
    MouseManager::SetCapture(nullptr);
}

void CModalBoxGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
