/*
 * Shows a pop-up list of rows and records which one the user picked. The constructor measures the
 * texts, sizes the gump and paints everything into a single 16-bit picture, which drawing then
 * only copies out. Mouse movement changes the highlighted row and repaints that picture. Releasing
 * a button stores the result in `answered` and `chosen` and hides the gump without deleting it, so
 * the result can still be read afterwards.
 */
#include "login/shard_menu_gump.h"

#include <algorithm>

#include "graphics/font_manager.h"
#include "graphics/text_align.h"
#include "gumps/gump_buttons.h"
#include "gumps/gump_manager.h"
#include "graphics/display.h"
#include "gumps/mouse_manager.h"

namespace {

constexpr size_t kMaxRows = 64;
constexpr size_t kMaxText = 128;

}  // namespace

CShardMenuGump::CShardMenuGump(int32_t px, int32_t py, std::vector<ShardMenuEntry> rows) : entries(std::move(rows)) {
    nameTag = "shard menu";
    if (entries.size() > kMaxRows) entries.resize(kMaxRows);
    int32_t widest = 40;
    int32_t fontHeight = 0;
    for (ShardMenuEntry& e : entries) {
        if (e.text.size() > kMaxText) e.text.resize(kMaxText);
        int32_t w = 0, h = 0, top = 0;
        FontManager::GetStringExtent(kFont, e.text.c_str(), &w, &h, &top);
        widest = std::max(widest, w);
        fontHeight = std::max(fontHeight, h);
    }
    // Text is drawn 2 pixels below the row's top, so 4 extra leave 2 below it as well: a 16-pixel
    // font gives rows of 20, while fonts up to 14 keep the default 18.
    rowHeight = std::max(rowHeight, fontHeight + 4);
    width = stride = widest + 2 * kMargin;
    // An empty list still gets one blank row, so the picture never has zero height. The 2 is the
    // top and bottom border: three rows of 18 make 56.
    height = std::max<int32_t>(int32_t(entries.size()), 1) * rowHeight + 2;
    // The inner max keeps the upper bound from going below 0, which `std::clamp` does not allow; a
    // menu wider than the window starts at 0.
    x = normalX = std::clamp(px, 0, std::max(WindowWidth() - width, 0));
    y = normalY = std::clamp(py, 0, std::max(WindowHeight() - height, 0));
    AllocFrameTable(1);
    frames[0] = AllocPixelBlock(width, height, "shard menu frame0");
    Paint();
    CGumpManager::AddGump(this, nullptr, 1);
    CGumpManager::SetModalGump(this);
}

CShardMenuGump::~CShardMenuGump() {
    // Another gump may have become modal since, and it must keep that state.
    if (CGumpManager::GetModalGump() == this) CGumpManager::SetModalGump(nullptr);
}

void CShardMenuGump::Paint() {
    uint16_t* block = frames != nullptr ? frames[0] : nullptr;
    uint16_t* px = PixelBlockPixels(block);
    if (px == nullptr) return;
    std::fill(px, px + size_t(width) * size_t(height), kBackground);
    for (int32_t i = 0; i < width; ++i) px[i] = px[size_t(height - 1) * size_t(width) + size_t(i)] = kBorder;
    for (int32_t j = 0; j < height; ++j)
        px[size_t(j) * size_t(width)] = px[size_t(j) * size_t(width) + size_t(width - 1)] = kBorder;
    for (int32_t row = 0; row < int32_t(entries.size()); ++row) {
        const int32_t top = 1 + row * rowHeight;
        if (row == highlighted && !entries[size_t(row)].greyed)
            for (int32_t j = top; j < top + rowHeight; ++j)
                std::fill(px + size_t(j) * size_t(width) + 1, px + size_t(j) * size_t(width) + size_t(width - 1),
                          kHighlight);
        const ScreenRect clip{1, top, width - 1, top + rowHeight};
        FontManager::DrawstringBuf(kMargin, top + 2, kFont, 0, entries[size_t(row)].text.c_str(), width - 2 * kMargin,
                                   px, width, clip, 0, 0, TextAlign::Left);
        if (entries[size_t(row)].greyed) {
            // Greyed: the row's text drawn at half brightness.
            for (int32_t j = top; j < top + rowHeight; ++j)
                for (int32_t i = 1; i < width - 1; ++i) {
                    // Halves three 5-bit channels at once; the mask drops the bit each channel
                    // shifts into its neighbour, so 0x7FFF becomes 0x3DEF. Greyed rows are never
                    // highlighted, so comparing with the background is enough to spare it.
                    uint16_t& p = px[size_t(j) * size_t(width) + size_t(i)];
                    if (p != kBackground) p = uint16_t((p >> 1) & 0x3DEF);
                }
        }
    }
}

void CShardMenuGump::Draw(const ScreenRect& clip) {
    if (visible) DrawFrameZeroOpaque(this, clip);
}

// Every point: while it is open the menu takes the clicks outside it too.
bool CShardMenuGump::HitTest(int32_t, int32_t) { return true; }

int32_t CShardMenuGump::RowAt(int32_t px, int32_t py) const {
    // Without the border test, `py` 0 would round to row 0, since -1 / 18 is 0.
    if (px < 1 || px >= width - 1 || py < 1 || py >= height - 1) return -1;
    const int32_t row = (py - 1) / rowHeight;
    return row < int32_t(entries.size()) ? row : -1;
}

ScreenRect CShardMenuGump::RowRect(int32_t row) const {
    int32_t sx = 0, sy = 0;
    const_cast<CShardMenuGump*>(this)->GumpToScreenCoords(sx, sy);
    const int32_t top = sy + 1 + row * rowHeight;
    return ScreenRect{sx + 1, top, sx + width - 1, top + rowHeight};
}

void CShardMenuGump::OnLButtonUp(int32_t px, int32_t py) {
    MouseManager::SetCapture(nullptr);
    if (answered) return;
    const int32_t row = RowAt(px, py);
    answered = true;
    // 0 also means dismissed, so a choosable entry needs a nonzero id.
    chosen = row >= 0 && !entries[size_t(row)].greyed ? entries[size_t(row)].id : 0;
    visible = false;
}

void CShardMenuGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    if (answered) return;
    answered = true;
    chosen = 0;
    visible = false;
}

void CShardMenuGump::HandleMouseMove(int32_t px, int32_t py) {
    const int32_t row = RowAt(px, py);
    // Repainting redraws the whole picture, so it happens only when the row changes.
    if (row == highlighted) return;
    highlighted = row;
    Paint();
}

void CShardMenuGump::HandleMouseMoveAway() {
    if (highlighted < 0) return;
    highlighted = -1;
    Paint();
}
