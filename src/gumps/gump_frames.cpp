#include "gumps/gump_frames.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/gump_art.h"
#include "graphics/pixel_format.h"
#include "graphics/screen_rect.h"
#include "graphics/span_ops.h"
#include "gumps/gump.h"
#include "core/random.h"

namespace {

struct Block {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool ok() const { return pixels != nullptr && width > 0 && height > 0; }
    ScreenRect bounds() const { return ScreenRect{0, 0, width, height}; }
};

Block Open(uint16_t* block) {
    if (block == nullptr) return {};
    return Block{block + 2, block[0], block[1]};
}

void Put(SpanOp op, int32_t art, const ScreenRect& clip, int32_t x, int32_t y, const Block& b) {
    DrawGumpArtClipped(op, art, clip.Intersect(b.bounds()), x, y, b.pixels, b.width, b.height);
}

// Lays `art` over `area` row by row from its top-left corner; tiles crossing the area's edge are
// clipped to it. An art of zero size draws nothing (and cannot keep the loop from ending).
void Tile(SpanOp op, int32_t art, const ScreenRect& area, const Block& b) {
    const GumpArtExtent s = GumpArtSize(art);
    if (s.w <= 0 || s.h <= 0 || area.IsEmpty()) return;
    for (int64_t ty = area.top; ty < area.bottom; ty += s.h)
        for (int64_t tx = area.left; tx < area.right; tx += s.w) Put(op, art, area, int32_t(tx), int32_t(ty), b);
}

// Runs of one edge piece from `from` toward `to` along one axis, each clipped to `clip`.
void TileRun(int32_t art, int32_t fixed, int32_t from, int32_t to, bool horizontal, const ScreenRect& clip,
             const Block& b) {
    const GumpArtExtent s = GumpArtSize(art);
    const int32_t step = horizontal ? s.w : s.h;
    if (s.w <= 0 || s.h <= 0 || step <= 0) return;
    ScreenRect run = clip;
    if (horizontal) {
        run.left = std::max(run.left, from);
        run.right = std::min(run.right, to);
    } else {
        run.top = std::max(run.top, from);
        run.bottom = std::min(run.bottom, to);
    }
    if (run.IsEmpty()) return;
    for (int64_t p = from; p < to; p += step) {
        if (horizontal)
            Put(&SpanCopyTransparent, art, run, int32_t(p), fixed, b);
        else
            Put(&SpanCopyTransparent, art, run, fixed, int32_t(p), b);
    }
}

// Two ornament pieces of lengths a and b along a side of `length` pixels: p1 anywhere, p2 at
// least a + 10 away from it. Returns false when the side is too short for the pair.
//
// The positions are drawn until they are far enough apart; when the pieces are so large
// that no second position can be far enough from the first one, the drawing gives up after
// a bounded number of draws instead of looping forever.
bool PlaceOrnaments(int32_t length, int32_t a, int32_t b, int32_t& p1, int32_t& p2) {
    if (a <= 0 || b <= 0 || int64_t(length) <= int64_t(a) + b + 80) return false;
    p1 = 10 + RandomInt(length - a - 20);
    const int32_t range = length - b - 20;
    // Is there any p2 in [10, 10 + range) with |p1 - p2| >= a + 10?
    const bool below = int64_t(p1) - (a + 10) >= 10;
    const bool above = int64_t(p1) + (a + 10) <= int64_t(10) + range - 1;
    if (!below && !above) return false;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        p2 = 10 + RandomInt(range);
        if (std::abs(int64_t(p1) - p2) >= int64_t(a) + 10) return true;
    }
    p2 = below ? 10 : 10 + range - 1;
    return true;
}

}  // namespace

void SpanCopyChecker(uint16_t* dst, const uint16_t* src, int32_t count) {
    // One call per row: the phase flips so that the rows interleave.
    static thread_local uint32_t phase = 0;
    phase ^= 1u;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t column = uint32_t(reinterpret_cast<uintptr_t>(dst + i) / sizeof(uint16_t));
        if (((column + phase) & 1u) == 0 && src[i] != 0) dst[i] = src[i];
    }
}

void DrawTiled(int32_t art, uint16_t* block) {
    const Block b = Open(block);
    if (!b.ok()) return;
    Tile(&SpanCopyTransparent, art, b.bounds(), b);
}

void DrawTiledRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t art, uint16_t* block, TileMode mode) {
    const Block b = Open(block);
    if (!b.ok() || width <= 0 || height <= 0) return;
    const ScreenRect area = ScreenRect{x, y, int32_t(std::min<int64_t>(int64_t(x) + width, INT32_MAX)),
                                       int32_t(std::min<int64_t>(int64_t(y) + height, INT32_MAX))};
    const ScreenRect clipped = area.Intersect(b.bounds());
    if (clipped.IsEmpty()) return;
    // Tiles start at the rectangle's own corner; only what lies inside the block is drawn.
    const GumpArtExtent s = GumpArtSize(art);
    if (s.w <= 0 || s.h <= 0) return;
    const SpanOp op = mode == TileMode::Checker ? &SpanCopyChecker : &SpanCopyTransparent;
    // Skip whole rows and columns of tiles above and left of the block.
    int64_t startY = area.top, startX = area.left;
    if (startY < clipped.top) startY += (int64_t(clipped.top) - startY) / s.h * s.h;
    if (startX < clipped.left) startX += (int64_t(clipped.left) - startX) / s.w * s.w;
    for (int64_t ty = startY; ty < clipped.bottom; ty += s.h)
        for (int64_t tx = startX; tx < clipped.right; tx += s.w) Put(op, art, clipped, int32_t(tx), int32_t(ty), b);
}

void DrawResizeFrameSurface(int32_t baseArt, uint16_t* block, FrameOrnaments ornaments) {
    const Block b = Open(block);
    if (!b.ok()) return;
    DrawResizeFrame(0, 0, b.width, b.height, baseArt, block, ornaments);
}

void DrawResizeFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t baseArt, uint16_t* block,
                     FrameOrnaments ornaments) {
    const Block b = Open(block);
    if (!b.ok() || width <= 0 || height <= 0) return;
    // The frame's nineteen pieces follow the base art; a base whose pieces would pass the
    // largest art number (a server's layout can name any) has no pieces to draw.
    if (baseArt < 0 || baseArt > INT32_MAX - 18) return;
    GumpArtExtent s[19];
    for (int k = 0; k < 19; ++k) s[k] = GumpArtSize(baseArt + k);
    const int32_t N = baseArt;
    const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + width, INT32_MAX));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + height, INT32_MAX));
    const ScreenRect frame = ScreenRect{x, y, right, bottom}.Intersect(b.bounds());
    if (frame.IsEmpty()) return;
    const SpanOp t = &SpanCopyTransparent;

    Put(t, N, frame, x, y, b);
    if (s[1].w == 0) return;
    TileRun(N + 1, y, x + s[0].w, right - s[2].w, true, frame, b);
    Put(t, N + 2, frame, right - s[2].w, y, b);
    TileRun(N + 3, x, y + s[0].h, bottom - s[6].h, false, frame, b);
    Put(t, N + 6, frame, x, bottom - s[6].h, b);
    TileRun(N + 5, right - s[5].w, y + s[2].h, bottom - s[8].h, false, frame, b);
    Put(t, N + 8, frame, right - s[8].w, bottom - s[8].h, b);
    TileRun(N + 7, bottom - s[7].h, x + s[6].w, right - s[8].w, true, frame, b);
    const ScreenRect centre = ScreenRect{x + s[3].w, y + s[1].h, right - s[5].w, bottom - s[7].h}.Intersect(frame);
    Tile(t, N + 4, centre, b);

    if (ornaments == FrameOrnaments::None) return;
    // Ornaments are copied with their zero pixels, cutting notches into the frame.
    const SpanOp plain = &SpanCopy;
    int32_t p1 = 0, p2 = 0;
    if (PlaceOrnaments(width, s[11].w, s[12].w, p1, p2)) {
        Put(plain, N + 11, frame, x + p1, y, b);
        Put(plain, N + 12, frame, x + p2, y, b);
    }
    if (PlaceOrnaments(width, s[17].w, s[18].w, p1, p2)) {
        Put(plain, N + 17, frame, x + p1, bottom - s[17].h, b);
        Put(plain, N + 18, frame, x + p2, bottom - s[18].h, b);
    }
    if (s[13].w > 0 && s[14].w > 0 && PlaceOrnaments(height, s[13].h, s[14].h, p1, p2)) {
        Put(plain, N + 13, frame, x, y + p1, b);
        Put(plain, N + 14, frame, x, y + p2, b);
    }
    if (s[15].w > 0 && s[16].w > 0 && PlaceOrnaments(height, s[15].h, s[16].h, p1, p2)) {
        Put(plain, N + 15, frame, right - s[15].w, y + p1, b);
        Put(plain, N + 16, frame, right - s[16].w, y + p2, b);
    }
}

void DrawThreePieceBar(int32_t baseArt, uint16_t* block) {
    const Block b = Open(block);
    if (!b.ok()) return;
    const GumpArtExtent l = GumpArtSize(baseArt), m = GumpArtSize(baseArt + 1), r = GumpArtSize(baseArt + 2);
    if (l.w == 0 || m.w == 0 || r.w == 0) return;
    const ScreenRect all = b.bounds();
    const SpanOp t = &SpanCopyTransparent;
    Put(t, baseArt, all, 0, 0, b);
    for (int64_t p = l.w; p < int64_t(b.width) - r.w; p += m.w) Put(t, baseArt + 1, all, int32_t(p), 0, b);
    Put(t, baseArt + 2, all, b.width - r.w, 0, b);
}

void DrawHighlightBand(int32_t x, int32_t y, int32_t width, int32_t baseArt, uint16_t* block) {
    const Block b = Open(block);
    if (!b.ok()) return;
    const GumpArtExtent l = GumpArtSize(baseArt), r = GumpArtSize(baseArt + 1);
    const bool is565 = PixelFormat::Is565();
    const uint16_t mask = is565 ? uint16_t(0xf7de >> 1) : uint16_t(PixelFormat::kHalfMask >> 1);
    const uint16_t halfWhite = is565 ? uint16_t(0x7bef) : PixelFormat::kHalfMaskShifted;
    auto lighten = [&](int64_t px, int64_t py) {
        if (px < 0 || py < 0 || px >= b.width || py >= b.height) return;
        uint16_t& p = b.pixels[size_t(py) * size_t(b.width) + size_t(px)];
        p = uint16_t(((p >> 1) & mask) + halfWhite);
    };
    const int64_t middle = int64_t(width) - l.w - r.w;
    for (int32_t row = 0; row < l.h; ++row) {
        const int64_t py = int64_t(y) + row;
        if (py < 0 || py >= b.height) continue;
        for (int32_t c = 0; c < l.w; ++c)
            if (GetGumpArtPixel(baseArt, c, row) != 0) lighten(int64_t(x) + c, py);
        for (int64_t c = 0; c < middle; ++c) lighten(int64_t(x) + l.w + c, py);
        // The right end starts one column before the middle part ends.
        const int64_t rightStart = int64_t(x) + l.w + std::max<int64_t>(middle, 0) - 1;
        for (int32_t c = 0; c < r.w; ++c)
            if (GetGumpArtPixel(baseArt + 1, c, row) != 0) lighten(rightStart + c, py);
    }
}

void DrawTiledScroll(int32_t art, int32_t count, uint16_t* block, int32_t topY, int32_t bottomMargin) {
    if (block == nullptr) return;
    const int32_t bw = PixelBlockWidth(block), bh = PixelBlockHeight(block);
    uint16_t* px = PixelBlockPixels(block);
    int32_t topW = 0, topH = 0;
    GetGumpArtSize(art, topW, topH);
    DrawGumpArt(&SpanCopyTransparent, art, 0, topY, px, bw, bh);
    int32_t mw = 0, mh = 0;
    GetGumpArtSize(art + 1, mw, mh);
    if (count <= 0 || mh <= 0) return;  // without the first middle piece the top stands alone
    int32_t botW = 0, botH = 0;
    GetGumpArtSize(art + count + 1, botW, botH);
    const int32_t bottomY = bh - botH - bottomMargin - 1;
    int32_t yy = topY + topH - 1;
    for (int32_t piece = 0; yy < bottomY; piece = (piece + 1) % count) {
        GetGumpArtSize(art + 1 + piece, mw, mh);
        if (mh <= 0) break;  // a missing middle piece would never advance
        const int32_t xx = mw < topW ? (topW - mw) / 2 : 0;
        DrawGumpArtClipped(&SpanCopyTransparent, art + 1 + piece, ScreenRect{0, 0, bw, bottomY}, xx, yy, px, bw, bh);
        yy += mh;
    }
    const int32_t bx = botW == topW ? 0 : (topW - botW) / 2;
    DrawGumpArt(&SpanCopyTransparent, art + count + 1, bx, bottomY, px, bw, bh);
}
