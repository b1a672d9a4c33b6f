/*
 * Builds a centred Yes/No box and keeps it the modal gump from construction until destruction,
 * unless another gump takes that place. The constructor takes its size from the box art, draws the
 * art and the message once into frame 0, and then adds two push buttons that carry the caller's
 * callbacks. A left press starts a drag, mouse moves shift the box, and the release ends the drag
 * and gives up the mouse capture.
 */
#include "login/yes_no_gump.h"

#include <algorithm>

#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_services.h"
#include "gumps/mouse_manager.h"

namespace {

constexpr int32_t kBoxArt = 2070;

// A free function, because the base constructor needs the size among its arguments, before the
// box's own members exist.
int32_t BoxSide(bool wantWidth) {
    int32_t w = 0, h = 0;
    gumpsvc::GetGumpArtSize(kBoxArt, w, h);
    return wantWidth ? w : h;
}

CButtonGump* PushButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                        ButtonCallback action) {
    auto* b = new CButtonGump(x, y, parent, kPushButton, 0, action, normal, pressed, false);
    b->hoverArt = hover;
    CGumpManager::AddGump(b, parent, 0);
    return b;
}

}  // namespace

CYesNoGump::CYesNoGump(const char* message, ButtonCallback yesAction, ButtonCallback noAction)
    : CGump(0, 0, nullptr, nullptr, 1, BoxSide(true), BoxSide(false)) {
    nameTag = "YesNo gump";
    CGumpManager::SetModalGump(this);
    // Centred in the window.
    x = normalX = gumpsvc::WindowWidth() / 2 - width / 2;
    y = normalY = gumpsvc::WindowHeight() / 2 - height / 2;

    frames[0] = AllocPixelBlock(width, height, "framedata for CYesNoGump");
    // Without a frame block the box has no picture but still gets its buttons. The pixels start
    // two 16-bit words into the block, hence block + 2.
    if (uint16_t* block = frames[0]) {
        DrawGumpArt(SpanCopyTransparent, kBoxArt, 0, 0, block + 2, width, height);
        const ScreenRect textClip{33, 30, 148, 63};
        FontManager::DrawstringBuf(33, 30, 1, 902, message ? message : "", 115, block + 2, width, textClip, 0, 0,
                                   TextAlign::Left);
    }
    yesButton = PushButton(this, 100, 75, 2074, 2075, 2076, yesAction);
    noButton = PushButton(this, 37, 75, 2071, 2072, 2073, noAction);
    // FIXME: the box is reported to the automation host (event 26, "is": the box and the
    // message) once the host exists.
}

CYesNoGump::~CYesNoGump() {
    // Another gump may have become modal since, and its claim must survive the end of this box.
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
}

bool CYesNoGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CYesNoGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    dragging_ = true;
    pressX = px;
    pressY = py;
}

void CYesNoGump::HandleMouseDrag(int32_t px, int32_t py) {
    // Measured from the press point, which stays fixed during the drag: pressed at x 10 and now at
    // 14 moves the box by 4.
    if (dragging_) MoveBy(px - pressX, py - pressY, true, true);
}

void CYesNoGump::OnLButtonUp(int32_t, int32_t) {
    dragging_ = false;
    MouseManager::SetCapture(nullptr);
}

void CYesNoGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
