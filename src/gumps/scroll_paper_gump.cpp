/*
 * Implements the common body of the paper scroll windows: the painted paper, its child controls,
 * mouse presses and resizing. The constructor makes the paper and minimised frames, and
 * AddCommonChildren places the controls relative to the current height. DrawPaper paints the
 * scroll art into frame 0, making the block first if a resize dropped it, and the derived class
 * adds its text on top. Resize moves the children, keeps or drops the paper block, recomputes the
 * text area and then calls AfterResize. Clicks in the scroll column go to the derived class
 * through ColumnClick.
 */
#include "gumps/scroll_paper_gump.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/main_window_ops.h"
#include "core/memory_manager.h"
#include "graphics/gump_art.h"
#include "graphics/span_ops.h"
#include "graphics/text_record.h"
#include "gumps/button_callbacks.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/gump_frames.h"
#include "gumps/mouse_manager.h"
#include "gumps/resize_gump.h"

namespace {

bool HasArt(int32_t art) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w > 0 && h > 0;
}

// Rounds up to a multiple of 8, at least 8 and at most 0x7ff8: 270 becomes 272, and 0 becomes 8.
int32_t RoundUp8(int32_t v) { return std::clamp((v + 7) & ~7, 8, 0x7ff8); }

}  // namespace

int32_t TopRodHeight() { return GumpArtSize(CScrollPaperGump::kTopRodArt).h; }
int32_t BottomRodHeight() { return GumpArtSize(CScrollPaperGump::kBottomRodArt).h; }

CScrollPaperGump::CScrollPaperGump(int32_t px, int32_t py, int32_t margin, int32_t minimizedArt, const char* backTag) {
    x = normalX = px;
    y = normalY = py;
    rightMargin = margin;
    backgroundTag = backTag;
    int32_t w = 0, h = 0;
    GetGumpArtSize(kScrollArt, w, h);
    width = stride = RoundUp8(w);
    height = kStartHeight;
    int32_t mw = 0, mh = 0;
    GetGumpArtSize(minimizedArt, mw, mh);
    // Missing art measures 0 by 0, so one pixel is the least size for the minimised frame.
    minimizedWidth = std::max(mw, 1);
    minimizedHeight = std::max(mh, 1);
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "scroll frame0");
    paperBlank_ = frames[0] != nullptr;
    paperCapacity_ = frames[0] != nullptr ? size_t(width) * size_t(height) : 0;
    frames[1] = AllocPixelBlock(minimizedWidth, minimizedHeight, "scroll frame1");
    if (frames[1] != nullptr)
        DrawGumpArt(&SpanCopyTransparent, minimizedArt, 0, 0, PixelBlockPixels(frames[1]), minimizedWidth,
                    minimizedHeight);
    ComputeArea();
}

CScrollPaperGump::~CScrollPaperGump() {
    if (frames != nullptr) {
        FreePixelBlock(frames[0], "scroll frame0");
        FreePixelBlock(frames[1], "scroll frame1");
        frames[0] = frames[1] = nullptr;
    }
    FreePixelBlock(background, backgroundTag);
    background = nullptr;
}

uint16_t* CScrollPaperGump::BackgroundBlock() {
    if (background == nullptr) background = AllocPixelBlock(width, height, backgroundTag);
    return background;
}

CThumbGump* CScrollPaperGump::Thumb() const { return CGump::IsAlive(thumb) ? thumb : nullptr; }

// Must run again after every change of width or height, because the right and bottom edges derive
// from them. The right edge is kept odd: with width 272 a margin of 55 gives 217, while a margin
// of 56 gives 216 and so 215. As the left edge is 38, the inclusive wrap width always comes out
// even, 180 in the first case.
void CScrollPaperGump::ComputeArea() {
    areaLeft = 38;
    areaTop = 68;
    areaRight = width - rightMargin;
    if ((areaRight & 1) == 0) areaRight = width - rightMargin - 1;
    areaBottom = height - 78;
}

void CScrollPaperGump::AddCommonChildren(void (*scrollUp)(CGump*), void (*scrollDown)(CGump*)) {
    // Controls at the lower end are placed from the bottom rod's height, so they fit the height at
    // the time of the call; later changes reach them through the shifts in Resize.
    const int32_t bottomRod = BottomRodHeight();
    thumb = new CThumbGump(256, 72, true, height - bottomRod - 56, this, kThumbArt);
    CGumpManager::AddGump(thumb, this, 1);
    auto* minimize = new CButtonGump(137, 0, this, kPushButton, 0, &ButtonCallbacks::Minimize, kTopRodArt, 0, false);
    CGumpManager::AddGump(minimize, this, 1);
    auto* resize = new CButtonGump(137, height - bottomRod - 3, this, kPushButton, 0, &ResizeCallbacks::OnResizeTall,
                                   kBottomRodArt, kBottomRodPressedArt, false);
    CGumpManager::AddGump(resize, this, 1);
    auto* up = new CButtonGump(249, 56, this, kRepeatButton, 0, scrollUp, kScrollUpArt, 0, false);
    CGumpManager::AddGump(up, this, 1);
    auto* down =
        new CButtonGump(249, height - bottomRod - 52, this, kRepeatButton, 0, scrollDown, kScrollDownArt, 0, false);
    CGumpManager::AddGump(down, this, 1);
}

void CScrollPaperGump::DrawPaper(int32_t headerArt, int32_t headerX, int32_t headerY) {
    MarkPainted();
    if (frames == nullptr) return;
    // Resize frees the block when the new size doesn't fit, so it is made here at the size the
    // window has now.
    if (frames[0] == nullptr) {
        frames[0] = AllocPixelBlock(width, height, "scroll frame0");
        paperBlank_ = frames[0] != nullptr;
        paperCapacity_ = frames[0] != nullptr ? size_t(width) * size_t(height) : 0;
    }
    uint16_t* block = frames[0];
    if (block == nullptr) return;
    uint16_t* px = PixelBlockPixels(block);
    // A journal can be 2048 pixels square: cleared in one block write, not pixel by pixel, and
    // not at all when a resize has just allocated it zeroed (its pages stay untouched until
    // something is drawn on them).
    if (!paperBlank_) std::memset(px, 0, size_t(width) * size_t(height) * sizeof *px);
    // Art the install lacks draws nothing, and a block nothing drew on stays blank.
    paperBlank_ = !HasArt(kScrollArt) && (headerArt == 0 || !HasArt(headerArt)) && !HasArt(kRuleArt);
    const int32_t topRod = TopRodHeight();
    const int32_t bottomRod = BottomRodHeight();
    DrawTiledScroll(kScrollArt, 2, block, topRod - 1, bottomRod);
    if (headerArt != 0) DrawGumpArt(&SpanCopyTransparent, headerArt, headerX, headerY, px, width, height);
    DrawGumpArt(&SpanCopyTransparent, kRuleArt, 30, topRod + 34, px, width, height);
    DrawGumpArt(&SpanCopyTransparent, kRuleArt, 31, height - bottomRod - 48, px, width, height);
}

void CScrollPaperGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // Frame 1 is the minimised picture, which is shown without children; otherwise the paper goes
    // down first and the children are drawn over it.
    DrawFrameBlock(this, FrameBlock(minimized ? 1 : 0), clip);
    if (minimized) return;
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!CGump::IsAlive(child)) break;
        child->Draw(clip);
    }
}

// Both ends count, so the column is 24 pixels wide: x 224 to 247 at width 272.
bool CScrollPaperGump::InColumn(int32_t px, int32_t py) const {
    return px >= width - 48 && px <= width - 25 && py >= areaTop && py <= areaBottom;
}

void CScrollPaperGump::OnLButtonDown(int32_t px, int32_t py) {
    SharedPressDown(this, press, px, py);
    longPress = false;
    columnHeld = false;
    // The first column click acts on the press itself, and columnY keeps its height for the
    // repeats made in HandleMouseIdle.
    if (!minimized && InColumn(px, py) && HasLines()) {
        columnHeld = true;
        columnY = py;
        repeatCounter = 0;
        ColumnClick(py);
    }
}

void CScrollPaperGump::HandleMouseIdle() {
    if (press.clickState == 1) {
        SharedPressIdle(press);
        // Once the shared press handling has turned the hold into a drag, the release must not
        // count as a click.
        if (press.dragging) longPress = true;
    }
    if (columnHeld && press.mouseDown) {
        // A held click in the column repeats on every second tick.
        if (++repeatCounter % 2 == 0) ColumnClick(columnY);
    }
}

void CScrollPaperGump::HandleMouseDrag(int32_t px, int32_t py) {
    ::ResetGameCursor(0);
    if (!press.mouseDown) return;
    // Movement of up to 4 pixels on either axis is still a click; the fifth makes it a long press.
    if (press.clickState == 1 && (std::abs(px - press.pressX) > 4 || std::abs(py - press.pressY) > 4)) {
        press.clickState = 0;
        longPress = true;
    }
    // A press that began in the scroll column keeps scrolling and never drags the window.
    if (columnHeld) return;
    SharedPressDrag(this, press, px, py);
}

void CScrollPaperGump::OnLButtonUp(int32_t, int32_t) {
    press.mouseDown = false;
    columnHeld = false;
    // A long press is tested first, so releasing after a drag clears the click state and can't
    // restore a minimised window.
    if (longPress) {
        longPress = false;
        press.dragging = false;
        press.clickState = 0;
    } else if (press.clickState == 2) {
        press.clickState = 0;
        if (minimized) Restore();
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CScrollPaperGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // Deletes the window, so nothing may use it after this.
    delete this;
}

void CScrollPaperGump::Resize(int32_t w, int32_t h, int32_t) {
    const int32_t newW = RoundUp8(w);
    const int32_t newH = std::clamp(h, kLeastHeight, 0x7fff);
    // The shifts and midpoints are taken from the old size, so they have to be computed before
    // width and height are overwritten below.
    const int32_t dw = newW - width, dh = newH - height;
    const int32_t midX = width / 2, midY = height / 2;
    for (CGump* c = firstChild; c != nullptr; c = c->nextSibling) {
        if (!CGump::IsAlive(c)) break;
        // The thumb moves sideways together with its track, and only the lower end of the track
        // follows the height. That end is never allowed above the start, however small the window
        // gets.
        if (c == thumb) {
            auto* t = GumpAs<CThumbGump>(c);
            t->x += dw;
            t->trackStartX += dw;
            t->trackEndX += dw;
            t->trackEndY = std::max(t->trackEndY + dh, t->trackStartY);
            continue;
        }
        if (MovesWithBoth(c)) {
            c->x += dw;
            c->y += dh;
            continue;
        }
        // By default a child moves on an axis only if it lies past the old middle. Growing from
        // 300 to 400 high, a child at y 200 goes to 300, while one at y 56 stays near the top.
        if (c->x > midX) c->x += dw;
        if (c->y > midY) c->y += dh;
    }
    const size_t needed = size_t(newW) * size_t(newH);
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    // Capacity is what the block was allocated with, not the current size. A 272 by 300 block
    // holds 81600 pixels, so shrinking to 250 high and growing back both reuse it, while 400 high
    // needs 108800 and drops it.
    if (block != nullptr && needed <= paperCapacity_) {
        // Kept: the next redraw clears the new size's pixels unless the block is still blank.
        if (textrec::On()) textrec::ForgetTarget(block + 2, size_t(width) * size_t(height));
        block[0] = uint16_t(newW);
        block[1] = uint16_t(newH);
        width = stride = newW;
        height = newH;
    } else if (frames != nullptr) {
        // Made at the next paint, at the size the window has then.
        width = stride = newW;
        height = newH;
        FreePixelBlock(frames[0], "scroll frame0");
        frames[0] = nullptr;
        paperBlank_ = false;
        // Zero capacity keeps later resizes from treating the dropped block as reusable until
        // DrawPaper makes another.
        paperCapacity_ = 0;
    } else {
        width = stride = newW;
        height = newH;
    }
    // The background block follows the size when it is next asked for.
    FreePixelBlock(background, backgroundTag);
    background = nullptr;
    ComputeArea();
    // Runs last, so the derived class sees the new size, the moved children and the new text area.
    AfterResize();
}
