/*
 * Shows a map item with its numbered course of pins and lets the player edit that course. The pins
 * belong to the map object; the window reads them afresh for drawing and hit tests, and an edit
 * made here changes that list and sends the matching command to the server. Nearly every change
 * ends in a full redraw of the window's first pixel block, while a pin being dragged draws
 * temporary lines over it and restores them from a backup. The mouse handlers share a small click
 * state that tells a click, a double click, a hold and a drag apart, so they depend on one
 * another's order.
 */
#include "gumps/course_gump.h"

#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/file_manager.h"
#include "core/main_window_ops.h"
#include "core/memory_manager.h"
#include "graphics/font_manager.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/span_ops.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "gumps/mouse_manager.h"
#include "gumps/window_handles.h"
#include "net/client_builders.h"
#include "net/network.h"
#include "platform/clock.h"
#include "world/object_manager.h"
#include "world/objects.h"

namespace {

// World coordinates are scaled from this range to the pixels of the overview file; 64-bit values
// keep the products below from overflowing.
constexpr int64_t kWorldWidth = 5120;
constexpr int64_t kWorldHeight = 4096;
// The overview file may claim any size; more pixels than this are no world overview.
constexpr int64_t kMostOverviewPixels = int64_t(1) << 28;

// The square root rounded down, so 10 gives 3. The floating-point root can be slightly off for
// large values, and the two loops correct it with exact integer products.
int64_t ISqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = int64_t(std::sqrt(double(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Gives null for anything but a course gump, and the button callbacks then do nothing.
CCourseGump* AsCourse(CGump* g) { return g != nullptr && g->IsCourseGump() ? GumpAs<CCourseGump>(g) : nullptr; }
void EditCallback(CGump* g) {
    if (CCourseGump* c = AsCourse(g)) c->OnEditButton();
}
void ClearCallback(CGump* g) {
    if (CCourseGump* c = AsCourse(g)) c->OnClearButton();
}

}  // namespace

// Counts how many marked file pixels fall on each map pixel and returns the highest count. The
// data is a little-endian width and height of four bytes each, then run bytes: the low seven bits
// are a length and the top bit marks the pixels, so 0x85 marks five and 0x05 skips five. The
// result is at least 1, even for unusable data, so the caller can divide by it.
int32_t DecodeOverviewDensity(const uint8_t* data, size_t size, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t width, int32_t height, std::vector<uint8_t>& levels) {
    levels.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    if (data == nullptr || size < 8 || width <= 0 || height <= 0) return 1;
    const int64_t W = int64_t(data[0]) | int64_t(data[1]) << 8 | int64_t(data[2]) << 16 | int64_t(data[3]) << 24;
    const int64_t H = int64_t(data[4]) | int64_t(data[5]) << 8 | int64_t(data[6]) << 16 | int64_t(data[7]) << 24;
    // Width and height are tested on their own before the product, which could otherwise overflow
    // 64 bits.
    if (W <= 0 || H <= 0 || W > kMostOverviewPixels || H > kMostOverviewPixels || W * H > kMostOverviewPixels) return 1;
    // With a file 1280 pixels wide, world x 1000 becomes 1000 * 1280 / 5120 = 250.
    const int64_t fx1 = int64_t(x1) * W / kWorldWidth, fx2 = int64_t(x2) * W / kWorldWidth;
    const int64_t fy1 = int64_t(y1) * H / kWorldHeight, fy2 = int64_t(y2) * H / kWorldHeight;
    // A rectangle of no width (or height) scales as if it were one file pixel wide.
    const int64_t sx = int64_t(width) * 256 / std::max<int64_t>(fx2 - fx1, 1);
    // Scales are in 256ths of a map pixel. A height of 200 over 100 file rows gives 512, so the
    // tenth row below the top edge lands on map row 10 * 512 / 256 = 20.
    const int64_t sy = int64_t(height) * 256 / std::max<int64_t>(fy2 - fy1, 1);
    int32_t highest = 1;
    const int64_t total = W * H;
    int64_t p = 0;
    for (size_t i = 8; i < size && p < total; ++i) {
        int64_t n = data[i] & 0x7f;
        if ((data[i] & 0x80) == 0) {
            p += n;
            continue;
        }
        while (n > 0 && p < total) {
            const int64_t row = p / W, col = p % W;
            // A run may cross row ends and is handled in parts. In a file 100 wide, ten pixels
            // from column 95 become five here and five on the next row.
            const int64_t seg = std::min(n, W - col);
            if (row >= fy1 && row < fy2) {
                const int64_t cy = (row - fy1) * sy / 256;
                for (int64_t c = std::max(col, fx1); c < std::min(col + seg, fx2); ++c) {
                    const int64_t cx = (c - fx1) * sx / 256;
                    if (cy < 0 || cy >= height || cx < 0 || cx >= width) continue;
                    uint8_t& cell = levels[size_t(cy) * size_t(width) + size_t(cx)];
                    // The count stops at 255; wrapping to 0 would turn the densest spots into
                    // empty ones.
                    if (cell < 255) ++cell;
                    highest = std::max<int32_t>(highest, cell);
                }
            }
            p += seg;
            n -= seg;
        }
    }
    return highest;
}

// Sizes the window, allocates its blocks, draws the map and adds the two buttons. The owner, the
// size and the first block must be set before RenderWorldMap, which uses all three.
CCourseGump::CCourseGump(int32_t px, int32_t py, int32_t artId_, CMapObj* map, int32_t rx1, int32_t ry1, int32_t rx2,
                         int32_t ry2, int32_t w, int32_t h) {
    nameTag = "Course gump";
    x = normalX = px;
    y = normalY = py;
    art = artId_;
    owner = map;
    ownerSerial = map != nullptr ? map->serial : 0;
    if (map != nullptr) map->mapGump = WindowHandles::Of(this);
    x1 = rx1;
    y1 = ry1;
    x2 = rx2;
    y2 = ry2;
    mapWidth = std::clamp(w, 0, kLargestMap);
    mapHeight = std::clamp(h, 0, kLargestMap);
    // The overview has no art of its own size, so the window grows from the map area plus a fixed
    // border; other art dictates the window size itself.
    if (art == kOverviewArt) {
        width = mapWidth + 44;
        height = mapHeight + 61;
    } else {
        GetGumpArtSize(art, width, height);
        // Kept at 1 or more, so the pixel blocks are never asked for with an empty size.
        width = std::clamp(width, 1, 0x7ffe);
        height = std::clamp(height, 1, 0x7fff);
    }
    stride = width;
    minimizedWidth = 40;
    minimizedHeight = 20;
    AllocFrameTable(2);
    frames[0] = AllocPixelBlock(width, height, "course frame0");
    frames[1] = AllocPixelBlock(40, 20, "course frame1");
    // The fill must not be 0, because HitTest takes 0 as transparent and the minimized window
    // could not be clicked.
    if (uint16_t* m = PixelBlockPixels(frames[1])) std::fill(m, m + 40 * 20, uint16_t(0x1414));
    // The same size as the first block, since PickUpPin copies that block whole.
    backup = AllocPixelBlock(width, height, "course backup");
    RenderWorldMap();
    clearButton =
        new CButtonGump(width / 2 - 55, height - 24, this, kPushButton, 0, &ClearCallback, kClearArt, 0, false);
    // Hidden until SetEditMode turns editing on.
    clearButton->visible = false;
    CGumpManager::AddGump(clearButton, this, 1);
    editButton = new CButtonGump(width / 2 - 70, 5, this, kToggleButton, 0, &EditCallback, kEditArt, kEditOnArt, false);
    CGumpManager::AddGump(editButton, this, 1);
}

CCourseGump::~CCourseGump() {
    // Closing the window ends the editing the server granted; a window the client takes down
    // with its parent, or while it closes, says nothing.
    if (editMode && !FocusCommitsSuppressed()) Send(6, 0, 0, 0);
    // Goes through Map, so an item that no longer exists is not written to.
    if (CMapObj* m = Map()) m->mapGump = nullptr;
    if (frames != nullptr) {
        FreePixelBlock(frames[0], "course frame0");
        FreePixelBlock(frames[1], "course frame1");
        frames[0] = frames[1] = nullptr;
    }
    FreePixelBlock(backup, "course backup");
    backup = nullptr;
}

// The map item can vanish while its window stays open. The stored pointer is just compared with
// what the object manager finds under the serial, so an item that is gone, or replaced by another
// with the same serial, gives null. Callers must test the result.
CMapObj* CCourseGump::Map() const {
    if (owner == nullptr || ownerSerial == 0) return nullptr;
    CDynamicObj* o = CObjectManager::FindObject(ownerSerial);
    return o == static_cast<CObj*>(owner) && o->IsMap() ? static_cast<CMapObj*>(o) : nullptr;
}

CButtonGump* CCourseGump::EditButton() const { return CGump::IsAlive(editButton) ? editButton : nullptr; }
CButtonGump* CCourseGump::ClearButton() const { return CGump::IsAlive(clearButton) ? clearButton : nullptr; }

// Returns a copy, so positions taken before EditPins stay usable after it. The walk ends after
// 1000 pins, and the coordinates are read as signed 16-bit values: 0xFFFF becomes -1.
std::vector<std::pair<int32_t, int32_t>> CCourseGump::Pins() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    if (CMapObj* m = Map())
        for (const CMapObj::Pin* p = m->pins; p != nullptr && out.size() < 1000; p = p->next)
            out.emplace_back(int16_t(p->x), int16_t(p->y));
    return out;
}

// Left and top edges are inside, right and bottom edges are outside.
bool CCourseGump::InMapArea(int32_t px, int32_t py) const {
    return px >= kMapLeft && px < mapWidth + kMapLeft && py >= kMapTop && py < mapHeight + kMapTop;
}

// Sends one pin command for this map. The callers use 1 to append, 2 to insert, 3 to move, 4 to
// remove, 5 to clear and 6 to ask for editing to be switched. Coordinates are cut to 16 bits.
void CCourseGump::Send(uint8_t action, int32_t pin, int32_t px, int32_t py) {
    PacketBuffer msg;
    BuildMapPinCommand(msg, ownerSerial, action, uint8_t(pin), uint16_t(px), uint16_t(py));
    SendPacket(msg);
}

void CCourseGump::DrawPinAndNumber(uint16_t* block, int32_t px, int32_t py, int32_t number, bool shaded) {
    uint16_t* pixels = PixelBlockPixels(block);
    int32_t pw = 0, ph = 0;
    GetGumpArtSize(kPinArt, pw, ph);
    const int32_t left = px - pw / 2 - (px == mapWidth + 23 ? 1 : 0);
    DrawGumpArt(shaded ? &SpanBlend75Transparent : &SpanCopyTransparent, kPinArt, left, py - ph / 2, pixels, width,
                height);
    // Number 0 means a bare pin, as the insertion marker uses.
    if (number <= 0) return;
    char text[12];
    std::snprintf(text, sizeof text, "%d", number);
    const int32_t digits = int32_t(std::char_traits<char>::length(text));
    // The number stands left of the pin unless it would run out of the window. For 12 the limit is
    // 16 * 2 + 15 = 47: a pin at 40 has its number at 45 on the right, one at 60 has it at 28.
    const int32_t tx = px < 16 * digits + 15 ? px + 5 : px - 16 * digits;
    FontManager::DrawString(tx, py - 5, 3, 0, text, pixels, width, ScreenRect{0, 0, width, height});
}

// Builds the whole picture again from the art, the pins and the marker, which also wipes temporary
// drag lines. For the overview art it loads and decodes the file each time, so callers should
// redraw only on a real change.
void CCourseGump::RenderWorldMap() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    uint16_t* px = PixelBlockPixels(block);
    if (px == nullptr) return;
    // Pixels left at 0 stay transparent to HitTest.
    std::memset(px, 0, sizeof(uint16_t) * size_t(width) * size_t(height));
    if (art == kOverviewArt) {
        // The nine-piece frame: corners, tiled edges, tiled middle.
        int32_t cw[9] = {}, ch[9] = {};
        for (int32_t i = 0; i < 9; ++i) GetGumpArtSize(kFrameFirst + i, cw[i], ch[i]);
        const int32_t left = std::max(cw[0], 1), right = std::max(cw[2], 1), top = std::max(ch[0], 1),
                      bottom = std::max(ch[6], 1);
        const ScreenRect all{0, 0, width, height};
        auto tile = [&](int32_t piece, int32_t fx, int32_t fy, int32_t tw, int32_t th) {
            // A piece of size 0 would make the loops below run forever, hence the minimum step of
            // 1.
            const int32_t sw = std::max(cw[piece], 1), sh = std::max(ch[piece], 1);
            // Tiles may overrun their area; the clip cuts the last row and column to it.
            const ScreenRect clip = ScreenRect{fx, fy, fx + tw, fy + th}.Intersect(all);
            for (int32_t yy = fy; yy < fy + th; yy += sh)
                for (int32_t xx = fx; xx < fx + tw; xx += sw)
                    DrawGumpArtClipped(&SpanCopyTransparent, kFrameFirst + piece, clip, xx, yy, px, width, height);
        };
        tile(4, left, top, width - left - right, height - top - bottom);
        tile(1, left, 0, width - left - right, top);
        tile(7, left, height - bottom, width - left - right, bottom);
        tile(3, 0, top, left, height - top - bottom);
        tile(5, width - right, top, right, height - top - bottom);
        tile(0, 0, 0, left, top);
        tile(2, width - right, 0, right, top);
        tile(6, 0, height - bottom, left, bottom);
        tile(8, width - right, height - bottom, right, bottom);
        uint8_t* file = nullptr;
        // If nothing could be loaded, the decoder returns 1 with all levels 0 and the map area
        // shows no land.
        const int32_t size = FileManager::load("mzorovap.rle", &file);
        std::vector<uint8_t> levels;
        const int32_t highest =
            DecodeOverviewDensity(file, size_t(std::max(size, 0)), x1, y1, x2, y2, mapWidth, mapHeight, levels);
        delete[] file;
        // Sparse land light, dense land dark.
        const HueEntry& ramp = HueManager::GetEntry(kDensityHue);
        for (int32_t row = 0; row < mapHeight; ++row)
            for (int32_t col = 0; col < mapWidth; ++col) {
                const int32_t level = levels[size_t(row) * size_t(mapWidth) + size_t(col)];
                if (level == 0) continue;
                // Spreads the levels over the 32 colours, densest first. With a highest level of
                // 4, level 4 takes colour 0 and level 1 takes 31 * 3 / 4 = 23.
                uint16_t c = ramp.colors[31 * (highest - level) / highest];
                if (PixelFormat::Is565()) c = PixelFormat::To565(c);
                px[size_t(kMapTop + row) * size_t(width) + size_t(kMapLeft + col)] = c;
            }
    } else {
        DrawGumpArt(&SpanCopyTransparent, art, 0, 0, px, width, height);
    }
    int32_t cw = 0, chh = 0;
    GetGumpArtSize(kCompassArt, cw, chh);
    DrawGumpArt(&SpanCopyTransparent, kCompassArt, width - cw - 26, height - chh - 34, px, width, height);
    const auto pins = Pins();
    // Lines come before pins so that pins and numbers lie on top. Writing i + 1 < size rather than
    // size - 1 keeps an empty list from wrapping the unsigned size.
    for (size_t i = 0; i + 1 < pins.size(); ++i) {
        if (int32_t(i) == hiddenLine) continue;
        DrawLine16(pins[i].first, pins[i].second, pins[i + 1].first, pins[i + 1].second, 0x7fff, block);
    }
    for (size_t i = 0; i < pins.size(); ++i)
        DrawPinAndNumber(block, pins[i].first, pins[i].second, int32_t(i) + 1, false);
    if (markerShown) DrawPinAndNumber(block, markerX, markerY, 0, true);
}

// Brings the buttons, the marker and the picture in line with the editing state. The edit button
// is centred again because its two pictures may differ in width.
void CCourseGump::SetEditMode(bool on) {
    editMode = on;
    if (CButtonGump* b = EditButton()) {
        b->currentFrame = on ? 1 : 0;
        int32_t aw = 0, ah = 0;
        GetGumpArtSize(on ? kEditOnArt : kEditArt, aw, ah);
        b->x = width / 2 - aw / 2;
    }
    if (CButtonGump* c = ClearButton()) c->visible = on;
    if (!on) markerShown = false;
    RenderWorldMap();
}

// Applies a pin change to the item and redraws. Nothing is sent back from here, unlike the edits
// made with the mouse.
void CCourseGump::ApplyServerEdit(int32_t action, int32_t pin, int32_t px, int32_t py) {
    CMapObj* m = Map();
    if (m == nullptr || action < 1 || action > 5) return;
    // A pin past the list, or a new one beyond the item's room, changes nothing.
    if ((action == 1 || action == 2) && m->pinCount >= kMaxPins) return;
    // An insert may also name the place after the last pin. With five pins, 0 to 5 are valid here,
    // but just 0 to 4 for a move or removal below.
    if (action == 2 && (pin < 0 || pin > m->pinCount)) return;
    if ((action == 3 || action == 4) && (pin < 0 || pin >= m->pinCount)) return;
    m->EditPins(action, pin, uint16_t(px), uint16_t(py));
    RenderWorldMap();
}

void CCourseGump::OnEditButton() {
    // The toggle shows what the server answers, not the click.
    if (CButtonGump* b = EditButton()) b->currentFrame = b->currentFrame == 0 ? 1 : 0;
    Send(6, 0, 0, 0);
}

void CCourseGump::OnClearButton() {
    Send(5, 0, 0, 0);
    // The local list is emptied at once, without waiting for an answer.
    if (CMapObj* m = Map()) m->EditPins(CMapObj::kRemoveAll, 0, 0, 0);
    RenderWorldMap();
}

// The last match wins. Later pins are drawn over earlier ones, so this is the pin seen on top; -1
// means none.
int32_t CCourseGump::PinAt(int32_t px, int32_t py) const {
    int32_t pw = 0, ph = 0;
    GetGumpArtSize(kPinArt, pw, ph);
    int32_t found = -1;
    const auto pins = Pins();
    for (size_t i = 0; i < pins.size(); ++i)
        if (std::abs(px - pins[i].first) <= pw / 2 && std::abs(py - pins[i].second) <= ph / 2) found = int32_t(i);
    return found;
}

// Adds a pin for a click at this point. Near a line of the course the new pin goes to the middle
// of that line, not to the click; elsewhere it is appended at the click. With pins at (100,100)
// and (200,100), a click at (140,104) is 4 away from the line; if that is below kNearest, the pin
// is inserted at index 1, position (150,100).
void CCourseGump::AddPin(int32_t px, int32_t py) {
    CMapObj* m = Map();
    if (!editMode || m == nullptr || m->pinCount >= kMaxPins || !InMapArea(px, py)) return;
    const auto pins = Pins();
    int64_t best = kNearest;
    int32_t bestEnd = -1;
    int32_t midX = 0, midY = 0;
    for (size_t i = 0; i + 1 < pins.size(); ++i) {
        int64_t pxi = pins[i].first, pyi = pins[i].second, qx = pins[i + 1].first, qy = pins[i + 1].second;
        // Two pins on one spot have no direction. Moving the end by one gives a line of length 1
        // to measure against; the midpoint below still uses the real positions.
        if (pxi == qx && pyi == qy) {
            ++qx;
            ++qy;
        }
        const int64_t dx = qx - pxi, dy = qy - pyi;
        const int64_t L = std::max<int64_t>(ISqrt(dx * dx + dy * dy), 1);
        const int64_t fromP = ((px - pxi) * dx + (py - pyi) * dy) / L;
        const int64_t fromQ = ((px - qx) * -dx + (py - qy) * -dy) / L;
        // The two values are the distances along the line from either end and add up to about L. A
        // click beyond one end makes the other value reach L, and the line is skipped.
        if (std::abs(fromP) >= L || std::abs(fromQ) >= L) continue;
        // The cross product divided by the length is the distance at right angles to the line.
        const int64_t dist = std::abs(dx * (py - pyi) - dy * (px - pxi)) / L;
        if (dist >= best) continue;
        best = dist;
        // The index of the line's second pin, so an insert there lands between the two.
        bestEnd = int32_t(i) + 1;
        midX = int32_t((pins[i].first + pins[i + 1].first) / 2);
        midY = int32_t((pins[i].second + pins[i + 1].second) / 2);
    }
    if (bestEnd >= 0) {
        Send(2, bestEnd, midX, midY);
        m->EditPins(CMapObj::kInsert, bestEnd, uint16_t(midX), uint16_t(midY));
    } else {
        Send(1, 0, px, py);
        m->EditPins(CMapObj::kAppend, 0, uint16_t(px), uint16_t(py));
    }
    RenderWorldMap();
}

// Takes the picked pin out of the local list and starts showing it as lines to its neighbours. The
// server hears nothing until OnLButtonUp, which puts the pin back or reports its removal.
void CCourseGump::PickUpPin(int32_t px, int32_t py) {
    CMapObj* m = Map();
    if (!editMode || m == nullptr || picked < 0 || picked >= m->pinCount) return;
    // Must be copied before the removal below, since the neighbours are looked up by their old
    // indexes.
    const auto pins = Pins();
    neighbourCount = 0;
    if (picked > 0) {
        neighbourX[neighbourCount] = pins[size_t(picked - 1)].first;
        neighbourY[neighbourCount] = pins[size_t(picked - 1)].second;
        neighbourNumber[neighbourCount++] = picked;
    }
    if (picked + 1 < int32_t(pins.size())) {
        neighbourX[neighbourCount] = pins[size_t(picked + 1)].first;
        neighbourY[neighbourCount] = pins[size_t(picked + 1)].second;
        neighbourNumber[neighbourCount++] = picked + 1;  // its number once the pin is gone
    }
    m->EditPins(CMapObj::kRemove, picked, 0, 0);
    hiddenLine = neighbourCount == 2 ? picked - 1 : -1;
    markerShown = false;
    RenderWorldMap();
    // Copied after the redraw and before the first temporary line, so the backup shows the map
    // without the pin. The two words ahead of the pixels are copied too.
    if (backup != nullptr && frames[0] != nullptr)
        std::copy(frames[0], frames[0] + 2 + size_t(width) * size_t(height), backup);
    rubberShown = false;
    if (px >= 0 && py >= 0 && px < width && py < height) DrawRubber(px, py);
}

void CCourseGump::EraseRubber() {
    // Has to run before DrawRubber stores a new end point, because the old lines are found again
    // by the old one.
    if (!rubberShown || backup == nullptr || frames[0] == nullptr) return;
    // The rubber lines and the neighbours' pins are copied back from the map as it was.
    for (int32_t i = 0; i < neighbourCount; ++i)
        CopyLine16(rubberX, rubberY, neighbourX[i], neighbourY[i], frames[0], backup);
    rubberShown = false;
}

void CCourseGump::DrawRubber(int32_t px, int32_t py) {
    if (frames[0] == nullptr) return;
    for (int32_t i = 0; i < neighbourCount; ++i) {
        DrawLineShaded16(px, py, neighbourX[i], neighbourY[i], frames[0]);
        // Drawn after the line so that the neighbour's pin and number stay on top of it.
        DrawPinAndNumber(frames[0], neighbourX[i], neighbourY[i], neighbourNumber[i], false);
    }
    rubberShown = true;
    rubberX = px;
    rubberY = py;
}

void CCourseGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    DrawFrameBlock(this, frames != nullptr ? frames[minimized ? 1 : 0] : nullptr, clip);
    // A minimized window shows its small block alone, without buttons.
    if (minimized) return;
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!CGump::IsAlive(child)) break;
        child->Draw(clip);
    }
}

// A point hits where the shown block has a pixel other than 0, so clicks on transparent parts do
// not count as being on the window.
bool CCourseGump::HitTest(int32_t px, int32_t py) {
    uint16_t* block = frames != nullptr && frameCount > 1 ? frames[minimized ? 1 : 0] : CurrentFrameBlock();
    if (block == nullptr || px < 0 || py < 0 || px >= PixelBlockWidth(block) || py >= PixelBlockHeight(block))
        return false;
    return PixelBlockPixels(block)[size_t(py) * size_t(PixelBlockWidth(block)) + size_t(px)] != 0;
}

void CCourseGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(false);
    pressPX = px;
    pressPY = py;
    pressed = true;
    longPress = false;
    // State 1 is a first press whose meaning is still open, 2 a second press that came before
    // HandleMouseIdle closed the first, and 0 is neither.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTick = qxp::TickCount();
    }
    // Outside edit mode no pin is picked, and the press can then only move the window.
    picked = editMode && InMapArea(px, py) ? PinAt(px, py) : -1;
    if (picked >= 0) {
        const auto pins = Pins();
        pickedX = pins[size_t(picked)].first;
        pickedY = pins[size_t(picked)].second;
    }
}

// Decides what a first press meant once the double-click time is over. A button still held picks
// up the pin or counts as a long press; a released one adds a pin where the press was.
void CCourseGump::HandleMouseIdle() {
    if (clickState != 1) return;
    if (qxp::TickElapsed(qxp::TickCount(), firstClickTick) <= GetDoubleClickTime()) return;
    clickState = 0;
    if (pressed) {
        if (picked >= 0) {
            pinDrag = true;
            PickUpPin(pressPX, pressPY);
        } else {
            longPress = true;
        }
    } else {
        AddPin(pressPX, pressPY);
    }
}

void CCourseGump::HandleMouseDrag(int32_t px, int32_t py) {
    if (picked < 0) {
        ::ResetGameCursor(0);
        if (pressed) {
            // A move of more than 4 pixels on either axis makes this a drag. Leaving state 1 keeps
            // HandleMouseIdle from also treating it as a click.
            if (clickState == 1 && (std::abs(px - pressPX) > 4 || std::abs(py - pressPY) > 4)) {
                clickState = 0;
                longPress = true;
            }
            // The coordinates are relative to the window, so the press point stays fixed while the
            // window follows the mouse.
            MoveBy(px - pressPX, py - pressPY, true, true);
        }
        return;
    }
    if (!pressed) return;
    if (!pinDrag) {
        // The same threshold as for the window, so a slightly shaky click does not lift the pin.
        if (clickState == 1 && (std::abs(px - pressPX) > 4 || std::abs(py - pressPY) > 4)) {
            clickState = 0;
            pinDrag = true;
            PickUpPin(px, py);
        }
        return;
    }
    EraseRubber();
    if (InMapArea(px, py)) {
        DrawRubber(px, py);
    } else if (rubberShown) {
        RenderWorldMap();
    }
}

void CCourseGump::OnLButtonUp(int32_t px, int32_t py) {
    pressed = false;
    MouseManager::ReleaseCaptureOf(this);
    // Remembered here because pinDrag is cleared before the drop is handled.
    const bool dragged = pinDrag;
    if (pinDrag || longPress) {
        pinDrag = false;
        longPress = false;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
    } else if (clickState == 0) {
        AddPin(px, py);
    }
    if (picked >= 0 && dragged) {
        const int32_t n = picked;
        // PickUpPin already took the pin out of the local list. A drop on the map is a move for
        // the server but an insert at the old index here, which keeps the pin's number. A drop
        // outside needs just the removal message.
        if (CMapObj* m = Map(); m != nullptr && InMapArea(px, py)) {
            Send(3, n, px, py);
            m->EditPins(CMapObj::kInsert, n, uint16_t(px), uint16_t(py));
        } else {
            Send(4, n, 0, 0);
        }
    }
    if (dragged || picked >= 0) {
        picked = -1;
        // Reset before the redraw, or the line next to the dropped pin would stay hidden.
        hiddenLine = -1;
        neighbourCount = 0;
        rubberShown = false;
        RenderWorldMap();
    }
}

void CCourseGump::OnRButtonUp(int32_t, int32_t) {
    // Capture is released while the window still exists, and deletion comes last because no member
    // may be used after it. The destructor ends a running edit.
    MouseManager::SetCapture(nullptr);
    delete this;
}

// Shows a shaded pin in the middle of the nearest line, where AddPin would insert one. It is
// hidden over an existing pin and away from the lines.
void CCourseGump::HandleMouseMove(int32_t px, int32_t py) {
    CMapObj* m = Map();
    if (!editMode || m == nullptr || m->pinCount >= kMaxPins) {
        ::ResetGameCursor(0);
        return;
    }
    const bool wasShown = markerShown;
    const int32_t oldX = markerX, oldY = markerY;
    if (PinAt(px, py) >= 0) {
        markerShown = false;
    } else {
        const auto pins = Pins();
        int64_t best = kNearest;
        bool found = false;
        for (size_t i = 0; i + 1 < pins.size(); ++i) {
            const int64_t ax = pins[i].first, ay = pins[i].second, bx = pins[i + 1].first, by = pins[i + 1].second;
            // A cheap test by the line's bounding box, widened by 9 pixels so that level and
            // upright lines can also be reached from the side.
            if (px < std::min(ax, bx) - 9 || px > std::max(ax, bx) + 9 || py < std::min(ay, by) - 9 ||
                py > std::max(ay, by) + 9)
                continue;
            const int64_t dx = bx - ax, dy = by - ay;
            // At least 1, so two pins on one spot do not cause a division by zero.
            const int64_t L = std::max<int64_t>(ISqrt(dx * dx + dy * dy), 1);
            const int64_t dist = std::abs(dx * (py - ay) - dy * (px - ax)) / L;
            const int64_t fromA = ((px - ax) * dx + (py - ay) * dy) / L;
            const int64_t fromB = ((px - bx) * -dx + (py - by) * -dy) / L;
            if (dist >= best || fromA >= L || fromB >= L) continue;
            best = dist;
            found = true;
            markerX = int32_t((ax + bx) / 2);
            markerY = int32_t((ay + by) / 2);
        }
        markerShown = found;
    }
    // Mouse moves come often and a redraw rebuilds the whole picture, so it is done only when the
    // marker appears, disappears or changes place.
    if (markerShown != wasShown || (markerShown && (markerX != oldX || markerY != oldY))) RenderWorldMap();
    if (markerShown || wasShown) ::ResetGameCursor(0);
}
