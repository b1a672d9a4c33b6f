// Drawing the gumps each frame: the base SaveUnder and Draw, and the manager's pass that saves
// the back-buffer pixels under every gump, draws all gumps, presents, and restores.
//
// The back buffer is a ring (graphics/back_buffer.h); its save-under twin has the same
// addressing, so a saved row goes back to the same storage indices. A row that passes the end
// of the storage is copied in two pieces.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "core/qx_report.h"
#include "graphics/back_buffer.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/window_openers.h"
#include "graphics/display.h"

namespace {

constexpr const char* kSourceFile = "gumps";
constexpr size_t kMaxSaveRecords = 0x8000;

struct DrawState {
    std::vector<ScreenRect> records;
    int32_t recordedWidth = 0;  // the back buffer's size when the records were made
    int32_t recordedHeight = 0;
};

DrawState& D() {
    static DrawState state;
    return state;
}

bool Usable(BackBuffer& bb) { return bb.Pixels() != nullptr && bb.SaveUnder() != nullptr; }

// Copies n pixels of window row y from column x between the two buffers.
void CopyRow(BackBuffer& bb, const uint16_t* from, uint16_t* to, int32_t x, int32_t y, int32_t n) {
    const size_t total = size_t(bb.PixelCount());
    const size_t start = size_t(bb.WindowIndexOf(x, y));
    const size_t first = std::min<size_t>(size_t(n), total - start);
    std::memcpy(to + start, from + start, first * sizeof(uint16_t));
    if (first < size_t(n)) std::memcpy(to, from, (size_t(n) - first) * sizeof(uint16_t));
}

}  // namespace

void CGump::SaveUnder(const ScreenRect& clip) {
    if (!visible) return;
    BackBuffer& bb = TheBackBuffer();
    if (!Usable(bb)) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    const ScreenRect r = ScreenRect{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + width, INT32_MAX)),
                                    int32_t(std::min<int64_t>(int64_t(sy) + height, INT32_MAX))}
                             .Intersect(bb.Bounds());
    if (r.IsEmpty() || !RectsOverlap(r, clip)) return;
    const ScreenRect i = r.Intersect(clip);
    if (i.IsEmpty()) return;
    SaveArea(bb, i);
    // Children drawn past this gump's edges (a box's buttons hanging below it) leave their
    // pixels on whatever lies there unless their areas are kept too.
    if (parent == nullptr) SaveProtrudingChildren(this, r, clip);
}

void CGump::SaveArea(BackBuffer& bb, const ScreenRect& area) {
    DrawState& d = D();
    // Beyond the record limit the pixels are still saved but not restored.
    if (d.records.size() < kMaxSaveRecords) d.records.push_back(area);
    for (int32_t row = area.top; row < area.bottom; ++row)
        CopyRow(bb, bb.Pixels(), bb.SaveUnder(), area.left, row, area.Width());
}

void CGump::SaveProtrudingChildren(CGump* gump, const ScreenRect& kept, const ScreenRect& clip) {
    BackBuffer& bb = TheBackBuffer();
    for (CGump* child = gump->firstChild; child != nullptr; child = child->nextSibling) {
        if (!child->visible) continue;
        int32_t sx = 0, sy = 0;
        child->GumpToScreenCoords(sx, sy);
        const ScreenRect c = ScreenRect{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + child->width, INT32_MAX)),
                                        int32_t(std::min<int64_t>(int64_t(sy) + child->height, INT32_MAX))}
                                 .Intersect(bb.Bounds());
        if (!c.IsEmpty() &&
            (c.left < kept.left || c.top < kept.top || c.right > kept.right || c.bottom > kept.bottom)) {
            const ScreenRect i = c.Intersect(clip);
            if (!i.IsEmpty()) SaveArea(bb, i);
        }
        SaveProtrudingChildren(child, kept, clip);
    }
}

void CGump::Draw(const ScreenRect& clip) {
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    if (!visible) return;
    BackBuffer& bb = TheBackBuffer();
    uint16_t* block = CurrentFrameBlock();
    if (bb.Pixels() != nullptr && block != nullptr) {
        const int32_t blockW = PixelBlockWidth(block), blockH = PixelBlockHeight(block);
        // Rows are `stride` pixels apart when the block holds them, else the block's own width.
        const int32_t rowLength =
            (stride > 0 && int64_t(stride) * std::min(height, blockH) <= int64_t(blockW) * blockH) ? stride : blockW;
        const int32_t w = std::min(width, std::min(blockW, rowLength));
        const int32_t h = std::min(height, blockH);
        const ScreenRect r{sx, sy, int32_t(int64_t(sx) + w), int32_t(int64_t(sy) + h)};
        const ScreenRect c = clip.Intersect(bb.Bounds());
        if (w > 0 && h > 0 && RectsOverlap(r, c)) {
            const ScreenRect i = r.Intersect(c);
            const bool transparent = HasTransparency();
            const uint16_t* src = PixelBlockPixels(block);
            for (int32_t row = i.top; row < i.bottom; ++row) {
                const uint16_t* line = src + size_t(row - sy) * size_t(rowLength) + size_t(i.left - sx);
                bb.ForWindowRowSegment(i.left, row, i.Width(), [&](uint16_t* dst, int32_t offset, int32_t count) {
                    const uint16_t* s = line + offset;
                    if (!transparent) {
                        std::memcpy(dst, s, size_t(count) * sizeof(uint16_t));
                        return;
                    }
                    for (int32_t k = 0; k < count; ++k) {
                        if (s[k] != 0) dst[k] = s[k];
                    }
                });
            }
        }
    }
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, kSourceFile, __LINE__)) break;
        child->Draw(clip);
    }
}

namespace {

// The pieces of r on either side of the ring's wrap point: r itself when it lies on one side.
void WrapPieces(BackBuffer& bb, const ScreenRect& r, std::vector<ScreenRect>& out) {
    const int64_t W = bb.Width(), total = int64_t(bb.Width()) * bb.Height();
    const int64_t o = bb.WindowStart();
    const ScreenRect c = r.Intersect(bb.Bounds());
    if (o == 0 || c.IsEmpty()) {
        out.push_back(r);
        return;
    }
    const int64_t wrap = total - o;
    const int64_t s = int64_t(c.top) * W + c.left;
    const int64_t e = int64_t(c.bottom - 1) * W + c.right - 1;
    if ((s < wrap) == (e < wrap)) {
        out.push_back(r);
        return;
    }
    const int32_t col = int32_t(wrap % W), q = int32_t(wrap / W);
    if (c.left < col && col < c.right) {
        out.push_back(ScreenRect{c.left, c.top, col, q + 1});
        out.push_back(ScreenRect{col, c.top, c.right, q});
        out.push_back(ScreenRect{col, q, c.right, c.bottom});
        out.push_back(ScreenRect{c.left, q + 1, col, c.bottom});
    } else {
        const int32_t split = col >= c.right ? q + 1 : q;
        out.push_back(ScreenRect{c.left, c.top, c.right, split});
        out.push_back(ScreenRect{c.left, split, c.right, c.bottom});
    }
    // Pieces that came out empty (the split on the rectangle's own edge) are dropped.
    out.erase(std::remove_if(out.begin(), out.end(), [](const ScreenRect& p) { return p.IsEmpty(); }), out.end());
}

}  // namespace

void CGumpManager::DrawAllGumps(const ScreenRect& rect, bool endOfFrame) {
    GetWindowOpeners().KeepMenuBar();
    PlaceNewWindows();
    BackBuffer& bb = TheBackBuffer();
    DrawState& d = D();
    if (d.recordedWidth != bb.Width() || d.recordedHeight != bb.Height()) {
        // The back buffer was made again: saved areas of the old one mean nothing now.
        d.records.clear();
        d.recordedWidth = bb.Width();
        d.recordedHeight = bb.Height();
    }
    const bool drawing = !rect.IsEmpty() && Usable(bb);
    if (drawing) {
        // A rectangle crossing the ring's wrap point is drawn in pieces that each lie on one side
        // of it. The frame is then presented once, over the whole rectangle (presenting only the
        // last piece would leave the others off the screen).
        std::vector<ScreenRect> pieces;
        WrapPieces(bb, rect, pieces);
        if (pieces.size() > 1) {
            for (const ScreenRect& piece : pieces) DrawAllGumps(piece, false);
            if (endOfFrame) FinishFrame(rect);
            return;
        }
        d.records.reserve(kMaxSaveRecords);
        GetWindowOpeners().KeepTooltip();
        {
            GumpWalk walk(GetBackGump(), GumpWalk::Direction::BackToFront);
            while (CGump* g = walk.Next()) {
                if (!CGump::IsValid(g, kSourceFile, __LINE__)) {
                    QXReport::error(
                        "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to is "
                        "not valid. deleting gump and breaking out of pre-draw loop.\n");
                    break;
                }
                g->SaveUnder(rect);
            }
        }
        {
            GumpWalk walk(GetBackGump(), GumpWalk::Direction::BackToFront);
            while (CGump* g = walk.Next()) {
                if (!CGump::IsValid(g, kSourceFile, __LINE__)) {
                    QXReport::error(
                        "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to is "
                        "not valid. deleting gump and breaking out of draw loop.\n");
                    break;
                }
                g->Draw(rect);
            }
        }
    }
    if (endOfFrame) FinishFrame(rect);
}

void CGumpManager::FinishFrame(const ScreenRect& rect) {
    BackBuffer& bb = TheBackBuffer();
    DrawState& d = D();
    EndFrame(rect);
    if (Usable(bb)) {
        for (auto it = d.records.rbegin(); it != d.records.rend(); ++it) {
            for (int32_t row = it->top; row < it->bottom; ++row)
                CopyRow(bb, bb.SaveUnder(), bb.Pixels(), it->left, row, it->Width());
        }
    }
    d.records.clear();
}

void CGumpManager::EndFrame(const ScreenRect& rect) {
    const ScreenRect r = rect.Intersect(TheBackBuffer().Bounds());
    // The animations advance once per drawn frame in the world step, right after the frame.
    GetWindowOpeners().RefreshStatusBars();
    PresentBackBuffer(r);
}

int32_t CGumpManager::GetSaveRecordCount() { return int32_t(D().records.size()); }

namespace gumpdraw {
// Forget the save records (manager shutdown).
void Reset() {
    D() = DrawState{};
    GetWindowOpeners().ResetTooltip();
}
}  // namespace gumpdraw
