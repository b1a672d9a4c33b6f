// Drawing the gumps each frame: the base SaveUnder and Draw, and the manager's pass that saves
// the back-buffer pixels under every gump, draws all gumps, presents, and restores.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/qx_report.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"

namespace {

constexpr const char* kSourceFile = "gumps";
constexpr size_t kMaxSaveRecords = 0x8000;

struct DrawState {
    std::vector<uint16_t> work;  // twin of the back buffer, same ring addressing
    std::vector<ScreenRect> records;
};

DrawState& D() {
    static DrawState state;
    return state;
}

// The back buffer as a plain W x H image: copy n pixels of window row y from column x,
// splitting where the ring wraps.
void CopyRow(const gumpsvc::BackBufferView& bb, uint16_t* from, uint16_t* to, int32_t x, int32_t y, int32_t n) {
    const size_t total = size_t(bb.width) * size_t(bb.height);
    size_t start = bb.indexOf(x, y);
    size_t first = std::min<size_t>(size_t(n), total - start);
    std::memcpy(to + start, from + start, first * sizeof(uint16_t));
    if (first < size_t(n)) std::memcpy(to, from, (size_t(n) - first) * sizeof(uint16_t));
}

ScreenRect WindowRect(const gumpsvc::BackBufferView& bb) { return ScreenRect{0, 0, bb.width, bb.height}; }

}  // namespace

void CGump::SaveUnder(const ScreenRect& clip) {
    if (!visible) return;
    const gumpsvc::BackBufferView& bb = gumpsvc::Get().backBuffer;
    if (!bb.valid()) return;
    DrawState& d = D();
    if (d.work.size() != size_t(bb.width) * size_t(bb.height)) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    ScreenRect r{std::max(sx, 0), std::max(sy, 0), int32_t(std::min<int64_t>(int64_t(sx) + width, bb.width)),
                 int32_t(std::min<int64_t>(int64_t(sy) + height, bb.height))};
    if (r.left >= r.right || r.top >= r.bottom || !RectsOverlap(r, clip)) return;
    ScreenRect i;
    IntersectRects(clip, r, i);
    IntersectRects(WindowRect(bb), i, i);
    if (i.left >= i.right || i.top >= i.bottom) return;
    // Beyond the record limit the pixels are still saved but not restored.
    if (d.records.size() < kMaxSaveRecords) d.records.push_back(i);
    for (int32_t row = i.top; row < i.bottom; ++row) CopyRow(bb, bb.pixels, d.work.data(), i.left, row, i.right - i.left);
}

void CGump::Draw(const ScreenRect& clip) {
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    if (!visible) return;
    const gumpsvc::BackBufferView& bb = gumpsvc::Get().backBuffer;
    uint16_t* block = CurrentFrameBlock();
    if (bb.valid() && block != nullptr) {
        const int32_t blockW = PixelBlockWidth(block), blockH = PixelBlockHeight(block);
        // Rows are `stride` pixels apart when the block holds them, else the block's own width.
        const int32_t rowLength =
            (stride > 0 && int64_t(stride) * std::min(height, blockH) <= int64_t(blockW) * blockH) ? stride : blockW;
        const int32_t w = std::min(width, std::min(blockW, rowLength));
        const int32_t h = std::min(height, blockH);
        ScreenRect r{sx, sy, int32_t(int64_t(sx) + w), int32_t(int64_t(sy) + h)};
        ScreenRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, bb.width),
                     std::min(clip.bottom, bb.height)};
        if (w > 0 && h > 0 && RectsOverlap(r, c)) {
            ScreenRect i;
            IntersectRects(c, r, i);
            const bool transparent = HasTransparency();
            const uint16_t* src = PixelBlockPixels(block);
            for (int32_t row = i.top; row < i.bottom; ++row) {
                const uint16_t* line = src + size_t(row - sy) * size_t(rowLength) + size_t(i.left - sx);
                for (int32_t col = i.left; col < i.right; ++col, ++line) {
                    if (!transparent || *line != 0) bb.pixels[bb.indexOf(col, row)] = *line;
                }
            }
        }
    }
    GumpWalk walk(lastChild, GumpWalk::Direction::BackToFront);
    while (CGump* child = walk.Next()) {
        if (!IsValid(child, kSourceFile, __LINE__)) break;
        child->Draw(clip);
    }
}

void CGumpManager::DrawAllGumps(const ScreenRect& rect, bool endOfFrame) {
    // FIXME: the menu bar (created, removed and kept in front here) and the hover tooltip once
    // their classes exist.
    const gumpsvc::BackBufferView& bb = gumpsvc::Get().backBuffer;
    DrawState& d = D();
    const bool empty = rect.bottom <= rect.top || rect.right <= rect.left;
    if (!empty && bb.valid()) {
        const size_t total = size_t(bb.width) * size_t(bb.height);
        if (d.work.size() != total) {
            d.work.assign(total, 0);
            d.records.clear();
        }
        d.records.reserve(kMaxSaveRecords);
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
    if (!endOfFrame) return;
    EndFrame(rect);
    if (bb.valid() && d.work.size() == size_t(bb.width) * size_t(bb.height)) {
        for (auto it = d.records.rbegin(); it != d.records.rend(); ++it) {
            for (int32_t row = it->top; row < it->bottom; ++row)
                CopyRow(bb, d.work.data(), bb.pixels, it->left, row, it->right - it->left);
        }
    }
    d.records.clear();
}

void CGumpManager::EndFrame(const ScreenRect& rect) {
    const gumpsvc::Services& svc = gumpsvc::Get();
    ScreenRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, svc.backBuffer.width),
                 std::min(rect.bottom, svc.backBuffer.height)};
    // FIXME: StepAnimations (graphics) and the status bars' refresh (character windows).
    if (svc.presentBackBuffer) svc.presentBackBuffer(r);
}

int32_t CGumpManager::GetSaveRecordCount() { return int32_t(D().records.size()); }

namespace gumpdraw {
// Forget the work buffer and the save records (manager shutdown).
void Reset() {
    D().work = {};
    D().records = {};
}
}  // namespace gumpdraw
