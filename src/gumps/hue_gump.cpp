/*
 * Two colour pickers drawn into pixel blocks: a plain swatch grid that reports to an owner window,
 * and a larger gump with a grid, a five-position slider, two step buttons and a preview. Input
 * changes the selection first, then the block is repainted from it, so the drawing holds no state
 * of its own. In the gump, a hue is a grid cell plus a step from 0 to 4 within that cell, and
 * grid, slider and buttons must keep the two in agreement. The result leaves the gump only through
 * its destructor, so closing it is what delivers the choice.
 */
#include "gumps/hue_gump.h"

#include <algorithm>
#include <cstdlib>

#include "core/random.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "graphics/text_align.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_frames.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "net/packet_buffer.h"
#include "world/tile_data.h"

namespace {

// Set at each left press in the gump and read while dragging: true means the drag picks hues,
// false means it moves the window.
bool g_gridDrag = false;
// Raised just before a cancelled gump is deleted, because the destructor reads it to choose what
// to report. The destructor clears it again so that the next picker does not start out cancelled.
bool g_cancelled = false;

// The table entry is passed directly, not a gump hue: CHueGump's hues are one higher than the
// entry they show, while CHueControl stores entries as they are. Colour 16 of the entry stands for
// the whole ramp.
uint16_t RampColour(uint32_t entry) {
    const uint16_t c = HueManager::GetEntry(static_cast<int32_t>(entry)).colors[16];
    return PixelFormat::ForScreen(c);
}

// Fills a rectangle (right and bottom exclusive) of a block, clipped to it.
void Fill(uint16_t* block, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t colour) {
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    for (int32_t yy = std::max(top, 0); yy < std::min(bottom, bh); ++yy)
        for (int32_t xx = std::max(left, 0); xx < std::min(right, bw); ++xx)
            px[size_t(yy) * size_t(bw) + size_t(xx)] = colour;
}

void Plot(uint16_t* block, int32_t x, int32_t y, uint16_t colour) { Fill(block, x, y, x + 1, y + 1, colour); }

// Closing is the confirmation: the gump's destructor sends or reports the selected hue, so nothing
// else is needed here.
void DeleteParent(CGump* g) { delete g; }

}  // namespace

bool HueGridDrag() { return g_gridDrag; }
bool HuePickerCancelled() { return g_cancelled; }

// =============================================================================================
// CHueControl

void CHueControl::LayoutShape(int32_t type, int32_t& r, int32_t& c) {
    switch (type) {
    case 1:
    case 2:
        r = 8;
        c = 6;
        return;
    case 3:
    case 4:
    case 5:
        r = 50;
        c = 20;
        return;
    default:
        r = 8;
        c = 8;
        return;
    }
}

// Types 0 to 2 number the cells down each column: type 1, row 2, column 3 gives 1101 + 2 + 3 * 8 =
// 1127. Type 0 has 64 cells but ends at 1057, so its last cells repeat that value.
uint32_t CHueControl::CellValue(int32_t type, int32_t row, int32_t column) {
    if (type < 0 || type > 5) type = 0;
    int32_t r = 0, c = 0;
    LayoutShape(type, r, c);
    if (type <= 2) {
        const uint32_t first = type == 0 ? 1001 : 1101, last = type == 0 ? 1057 : 1148;
        return std::min<uint32_t>(first + uint32_t(row) + uint32_t(column) * uint32_t(r), last);
    }
    // Row starts double their distance from base until they would pass 1001, then base grows by
    // one and the distance restarts at 100. Rows 0 to 7 therefore start at 201, 401, 801, 102,
    // 202, 402, 802 and 103, and each column adds 5.
    uint32_t base = 1, step = 100, start = 0;
    for (int32_t i = 0; i <= row; ++i) {
        step *= 2;
        if (base + step > 1001) {
            base += 1;
            step = 100;
            start = base + 100;
        } else {
            start = base + step;
        }
    }
    return std::min<uint32_t>(start + 5 * uint32_t(column), 1001);
}

CHueControl::CHueControl(int32_t px, int32_t py, int32_t w, int32_t h, int32_t type, CGump* ownerWindow,
                         int32_t background, Pick pick)
    : layout(type >= 0 && type <= 5 ? type : 0), ownerGump(ownerWindow), backgroundArt(background) {
    nameTag = "hue control";
    artId = 2310;
    x = normalX = px;
    y = normalY = py;
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    LayoutShape(layout, rows, columns);
    cells.resize(size_t(rows) * size_t(columns));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) cells[size_t(r) * size_t(columns) + size_t(c)] = CellValue(layout, r, c);
    // Whole-pixel cells leave a remainder that is split into margins: a width of 100 with 6
    // columns gives 16-pixel cells, a 96-pixel grid and a left margin of 2.
    cellWidth = width / columns;
    cellHeight = height / rows;
    gridWidth = columns * cellWidth;
    gridHeight = rows * cellHeight;
    leftMargin = (width - gridWidth) / 2;
    topMargin = (height - gridHeight) / 2;
    if (pick == Pick::Random) {
        selectedRow = RandomInt(rows);
        selectedColumn = RandomInt(columns);
    }
    selectedValue = static_cast<uint16_t>(cells[size_t(selectedRow) * size_t(columns) + size_t(selectedColumn)]);
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "dumb frame0");
    DrawSwatches();
}

// Repaints everything, background included, which also removes the previous selection mark. The
// one-pixel mark comes last or a swatch would cover it.
void CHueControl::DrawSwatches() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (block == nullptr) return;
    DrawTiled(backgroundArt, block);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t cx = leftMargin + c * cellWidth, cy = topMargin + r * cellHeight;
            Fill(block, cx, cy, cx + cellWidth, cy + cellHeight,
                 RampColour(cells[size_t(r) * size_t(columns) + size_t(c)]));
        }
    const int32_t sx = leftMargin + selectedColumn * cellWidth, sy = topMargin + selectedRow * cellHeight;
    Plot(block, sx + cellWidth / 2 - 1, sy + cellHeight / 2, 0x7fff);
}

void CHueControl::SelectAt(int32_t px, int32_t py) {
    // A control narrower than its column count or lower than its row count has cells of size zero,
    // which would divide by zero below. The selection then stays as it was.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    // Clamping makes a point in the margins or outside the grid choose the nearest edge cell.
    selectedColumn = std::clamp((px - leftMargin) / cellWidth, 0, columns - 1);
    selectedRow = std::clamp((py - topMargin) / cellHeight, 0, rows - 1);
    selectedValue = static_cast<uint16_t>(cells[size_t(selectedRow) * size_t(columns) + size_t(selectedColumn)]);
}

bool CHueControl::HitTest(int32_t px, int32_t py) { return visible && px >= 0 && py >= 0 && px < width && py < height; }

void CHueControl::OnLButtonDown(int32_t px, int32_t py) {
    SelectAt(px, py);
    // The selection is updated before this call so that the owner can read the new value. The
    // owner must not delete the control inside it, since members are still used afterwards, and a
    // visibility it sets there is overwritten.
    if (ownerGump != nullptr && IsValid(ownerGump, "hue", __LINE__)) ownerGump->HandleChildChanged(this);
    // The control hides after a choice; its owner shows it again.
    visible = false;
    DrawSwatches();
}

void CHueControl::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CHueControl::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

// No button is checked: merely moving over the control changes the selection, and the owner is
// told on every move, even when the cell stays the same.
void CHueControl::HandleMouseMove(int32_t px, int32_t py) {
    SelectAt(px, py);
    DrawSwatches();
    if (ownerGump != nullptr && IsValid(ownerGump, "hue", __LINE__)) ownerGump->HandleChildChanged(this);
}

// =============================================================================================
// CHueGump

CHueGump::CHueGump(uint32_t serial, uint16_t word, uint16_t graphic)
    : reply(true), itemPreview(true), itemGraphic(graphic), requestSerial(serial), requestWord(word) {
    artId = kArt;
    Build();
    x = normalX = (WindowWidth() - width) / 2;
    y = normalY = (WindowHeight() - height) / 2;
}

CHueGump::CHueGump(int32_t px, int32_t py, int32_t art, bool withCaption, const std::string& text, int32_t initialHue)
    : caption(withCaption), captionText(text) {
    artId = art;
    // An initial hue below 2 would give a negative step: it starts from the first swatch.
    const int32_t hue = std::clamp(initialHue, 2, 1001);
    selectedHue = static_cast<uint16_t>(hue);
    // Hue 139 gives (139 - 2) % 5 = 2, the third shade of its cell. Hue and step must both be set
    // before Build, which paints the grid and places the slider from them.
    step = static_cast<uint16_t>((hue - 2) % 5);
    Build();
    x = normalX = px;
    y = normalY = py;
}

void CHueGump::Build() {
    nameTag = "hue gump";
    int32_t w = 0, h = 0;
    GetGumpArtSize(kArt, w, h);
    width = std::clamp(w, 0, 0x7fff);
    height = std::clamp(h, 0, 0x7fff);
    stride = width;
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "dumb frame0");
    if (frames[0] != nullptr) DrawGumpArt(&SpanCopyTransparent, kArt, 0, 0, PixelBlockPixels(frames[0]), width, height);
    // Painted after the background art, because the swatches and preview lie on top of it.
    DrawSwatches();
    slider = new CThumbGump(38, 142, false, 186, this, 2117);
    slider->hoverArt = 2118;
    slider->SetPosition(step, 4);
    CGumpManager::AddGump(slider, this, 1);
    CGumpManager::AddGump(new CButtonGump(26, 142, 39, 158, this, kRepeatButton, 0, &Darker, false), this, 1);
    CGumpManager::AddGump(new CButtonGump(184, 142, 197, 158, this, kRepeatButton, 0, &Lighter, false), this, 1);
    auto* ok = new CButtonGump(208, 138, this, kPushButton, 0, &DeleteParent, 2311, 2312, false);
    ok->hoverArt = 2313;
    CGumpManager::AddGump(ok, this, 1);
}

// Runs for every way of closing. A server request is answered with the current hue, whereas the
// option callback gets -1 after a cancel.
CHueGump::~CHueGump() {
    if (reply) {
        PacketBuffer msg;
        BuildHuePickerResponse(msg, requestSerial, requestWord, selectedHue);
        SendPacket(msg);
    }
    if (options) OnOptionColorPicked(g_cancelled ? -1 : selectedHue);
    g_cancelled = false;
    slider = nullptr;
}

void CHueGump::DrawSwatches() {
    uint16_t* block = frames ? frames[0] : nullptr;
    if (block == nullptr) return;
    // Every write below is clipped to the block: a small or missing background art gives a
    // small block, and the grid and preview places are fixed.
    uint32_t entry = step + 1u;
    for (int32_t yy = kGridTop; yy <= kGridBottom; yy += 8)
        for (int32_t xx = kGridLeft; xx <= kGridRight; xx += 8, entry += 5)
            Fill(block, xx, yy, xx + 8, yy + 8, RampColour(entry));
    // Inverse of HueAt, marking the cell with a small plus. Hue 139 gives k = 137, so row 1 and
    // column 37 / 5 = 7. A hue below 2 has no cell and gets no mark.
    const int32_t k = int32_t(selectedHue) - 2;
    if (k >= 0) {
        const int32_t mx = kGridLeft + 8 * ((k % 100) / 5) + 3, my = kGridTop + 8 * (k / 100) + 3;
        Plot(block, mx, my + 1, 0x7fff);
        Plot(block, mx + 1, my + 1, 0x7fff);
        Plot(block, mx + 2, my + 1, 0x7fff);
        Plot(block, mx + 1, my, 0x7fff);
        Plot(block, mx + 1, my + 2, 0x7fff);
    }
    const ScreenRect box = ScreenRect{200, 50, 254, 100}.Intersect(ScreenRect{0, 0, width, height});
    if (box.IsEmpty()) return;
    if (caption) {
        int32_t widest = 0, total = 0, top = 0;
        FontManager::CalcInfoWrap(3, captionText.c_str(), 54, &widest, &total, &top, 0);
        // The wrapped text is centred vertically in the 50-pixel box: a total height of 20 starts
        // it at y 65.
        FontManager::DrawstringBuf(200, 50 + (50 - total) / 2, 3, selectedHue, captionText.c_str(), 54,
                                   PixelBlockPixels(block), width, box, 0, 0, TextAlign::Left);
        return;
    }
    if (!itemPreview) return;
    const RleImage* image = GetArtImage(0x4000 + itemGraphic);
    if (image == nullptr) image = GetArtImage(0x4000);
    if (image == nullptr) return;
    const int32_t ix = 193 + (width - 193 - image->Width()) / 2;
    const int32_t iy = height / 2 - image->Height() / 2;
    // The span functions take their hue from this global, so it is saved here and put back after
    // drawing to leave other drawing unaffected.
    const int32_t savedHue = SpanHueIndex;
    SpanHueIndex = int32_t(selectedHue) - 1;
    if (!PixelFormat::Is565()) {
        const bool partial = (GetItemTileData(itemGraphic).flags & kTilePartialHue) != 0;
        SetBlitTarget(PixelBlockPixels(block), width, height);
        BlitRleClipped(partial ? &SpanPartialHue : &SpanHue, image, box, ix - 10, iy);
    } else {
        // The item is drawn into a zeroed scratch block first, so that only its own pixels are
        // converted to 565. Converting in the gump's block would also change the background
        // already there.
        std::vector<uint16_t> work(size_t(width) * size_t(height), 0);
        SetBlitTarget(work.data(), width, height);
        BlitRleClipped(&SpanHue, image, box, ix, iy);
        uint16_t* px = PixelBlockPixels(block);
        for (size_t i = 0; i < work.size(); ++i)
            if (work[i] != 0) px[i] = PixelFormat::To565(work[i]);
    }
    SpanHueIndex = savedHue;
}

// Callers must check that the point is inside the grid. With step 2, a point 60 right of and 10
// below the grid's corner is column 7, row 1: (20 + 7) * 5 + 2 + 2 = 139.
uint16_t CHueGump::HueAt(int32_t px, int32_t py) const {
    return static_cast<uint16_t>(((py - kGridTop) / 8 * 20 + (px - kGridLeft) / 8) * 5 + step + 2);
}

bool CHueGump::HitTest(int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CHueGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    pressed = true;
    pressX = px;
    pressY = py;
    if (px >= kGridLeft && px <= kGridRight && py >= kGridTop && py <= kGridBottom) {
        selectedHue = HueAt(px, py);
        DrawSwatches();
        g_gridDrag = true;
    } else {
        g_gridDrag = false;
        MouseManager::SetCursor(MouseManager::kPlainPointer);
    }
}

void CHueGump::OnLButtonUp(int32_t, int32_t) {
    pressed = false;
    MouseManager::SetCapture(nullptr);
}

void CHueGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // The server's picker can only be confirmed.
    if (reply) return;
    // The flag must be set before the delete, as the destructor reads it, and no member may be
    // touched afterwards.
    g_cancelled = true;
    delete this;
}

void CHueGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (!pressed) return;
    if (g_gridDrag) {
        // Leaving the grid during a pick keeps the last hue and does not turn the drag into a
        // window move.
        if (px >= kGridLeft && px <= kGridRight && py >= kGridTop && py <= kGridBottom) {
            selectedHue = HueAt(px, py);
            DrawSwatches();
        }
        return;
    }
    MouseManager::SetCursor(MouseManager::kPlainPointer);
    // Coordinates are relative to the gump, so once it has moved the pointer is back over the
    // press point and pressX and pressY need no update.
    MoveBy(px - pressX, py - pressY, true, true);
}

void CHueGump::HandleThumbMove(int32_t position, int32_t range, CGump* thumb) {
    if (thumb != slider || range <= 0) return;
    // Scales the thumb to five steps, rounding down: position 74 of 148 gives 2.
    const int32_t newStep = std::clamp(position * 4 / range, 0, 4);
    // Swapping the old step for the new one keeps the same cell: hue 139 at step 2 becomes 141 at
    // step 4.
    selectedHue = static_cast<uint16_t>(selectedHue - step + newStep);
    step = static_cast<uint16_t>(newStep);
    DrawSwatches();
}

void CHueGump::Darker(CGump* g) {
    auto* p = GumpCast<CHueGump>(g);
    if (p == nullptr) return;
    // Stopping at step 0 keeps the hue within its cell and the unsigned step from wrapping. Hue
    // and step change together, then the slider is moved to match.
    if (p->step == 0) return;
    --p->selectedHue;
    --p->step;
    p->DrawSwatches();
    if (p->slider) p->slider->SetPosition(p->step, 4);
}

void CHueGump::Lighter(CGump* g) {
    auto* p = GumpCast<CHueGump>(g);
    if (p == nullptr) return;
    // Step 4 is the last shade of a cell; going further would put the hue in the next cell while
    // the step no longer matched it.
    if (p->step >= 4) return;
    ++p->selectedHue;
    ++p->step;
    p->DrawSwatches();
    if (p->slider) p->slider->SetPosition(p->step, 4);
}
