/*
 * Turns run-length coded gump records into pixels on a 16-bit surface, and answers size and
 * single-pixel queries about them. A lookup by id fetches the record, and a cache remembers
 * whether its runs passed the check in Assign. That check comes first because the decoders walk
 * the runs without testing bounds. Drawing clips the picture once, then expands each visible row
 * into a shared row buffer, hands it to the span operation and, on a 565 back buffer, converts the
 * pixels just written. Plain bitmaps share the clipping but skip the decoding and conversion.
 */
#include "graphics/gump_art.h"

#include <climits>
#include <memory>
#include <vector>

#include "core/qx_report.h"
#include "graphics/art_source.h"
#include "graphics/le_bytes.h"
#include "graphics/paged_table.h"
#include "graphics/pixel_format.h"

// ---------------------------------------------------------------------------------------
// GumpArtImage

void GumpArtImage::Reset() {
    data_ = nullptr;
    size_ = 0;
    width_ = height_ = 0;
}

// Proves what DecodeRow and Pixel rely on: every row's runs reach the width before the record
// ends. The bytes are borrowed, not copied, so they must outlive the image.
bool GumpArtImage::Assign(const uint8_t* data, size_t size, int32_t width, int32_t height) {
    Reset();
    if (!data || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (4 * static_cast<size_t>(height) > size) return false;
    for (int32_t y = 0; y < height; ++y) {
        // Widened to 64 bits before scaling: an offset of 0x40000000 words becomes 0x100000000 and
        // fails the bound instead of wrapping to 0.
        uint64_t pos = 4ull * qxgfx::LoadU32(data + 4 * y);
        int64_t covered = 0;
        while (covered < width) {
            if (pos + 4 > size) return false;
            int16_t len = static_cast<int16_t>(qxgfx::LoadU16(data + pos + 2));
            // A zero or negative length covers nothing but still uses four bytes, so the walk ends
            // at the record's end at the latest. Both decoders must skip such runs in the same
            // way.
            if (len > 0) covered += len;
            pos += 4;
        }
    }
    data_ = data;
    size_ = size;
    width_ = width;
    height_ = height;
    return true;
}

// Needs a valid image, y inside the height and right no greater than the width; none of it is
// checked here. With left 5, right 12 and runs of 8 and 10, the first run fills out[0..3) and the
// second out[3..7).
void GumpArtImage::DecodeRow(int32_t y, int32_t left, int32_t right, uint16_t* out) const {
    const uint8_t* p = data_ + 4ull * qxgfx::LoadU32(data_ + 4 * y);
    int32_t pos = 0;
    while (pos < right) {
        uint16_t colour = qxgfx::LoadU16(p);
        int32_t len = static_cast<int16_t>(qxgfx::LoadU16(p + 2));
        p += 4;
        if (len <= 0) continue;
        // For a run wholly left of the window a ends up above b, so nothing is written: run 0..3
        // with left 5 gives a = 5, b = 3.
        int32_t a = pos > left ? pos : left;
        int32_t b = pos + len < right ? pos + len : right;
        for (int32_t x = a; x < b; ++x) out[x - left] = colour;
        pos += len;
    }
}

uint16_t GumpArtImage::Pixel(int32_t x, int32_t y) const {
    if (!data_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = data_ + 4ull * qxgfx::LoadU32(data_ + 4 * y);
    int32_t pos = 0;
    // Ends because x is below the width and Assign saw the runs cover it. With runs of 3 and 4, x
    // = 3 passes the first (3 > 3 fails) and takes the second's colour.
    for (;;) {
        uint16_t colour = qxgfx::LoadU16(p);
        int32_t len = static_cast<int16_t>(qxgfx::LoadU16(p + 2));
        p += 4;
        if (len <= 0) continue;
        pos += len;
        if (pos > x) return colour;
    }
}

// ---------------------------------------------------------------------------------------
// Records by id

namespace {

constexpr int32_t kGumpIdCount = 0x10000;

struct GumpCacheEntry {
    // The data, length and extra word identify the record that the verdict and image were made
    // from; a difference in any of them forces a new check.
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t extra = 0;
    bool bad = false;
    bool reported = false;
    GumpArtImage image;
};

std::unique_ptr<PagedTable<GumpCacheEntry, kGumpIdCount>> g_gumpCache;
uint32_t g_gumpGeneration = 0;

// One row of decoded pixels; grows to the widest visible part ever drawn, so images wider
// than any fixed buffer draw whole.
std::vector<uint16_t> g_rowBuffer;

// The contents are leftovers from earlier rows, and a later, larger request may move the buffer,
// so the pointer should not be kept across draws.
uint16_t* RowBuffer(int32_t n) {
    if (g_rowBuffer.size() < static_cast<size_t>(n)) g_rowBuffer.resize(static_cast<size_t>(n));
    return g_rowBuffer.data();
}

// Skips positions whose source is 0: a transparent operation left those alone, and they already
// hold 565 pixels that a second conversion would spoil.
void ConvertWritten565(uint16_t* dst, const uint16_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (src[i]) dst[i] = PixelFormat::To565(dst[i]);
}

// The visible part of a w x h picture at (x0, y0): columns [left, right), rows [top, last].
struct Visible {
    int32_t left, right, top, last;
};

// Returns false when nothing shows. A picture 100 wide at x0 = -30 on a 640 pitch gives columns 30
// to 99; one 50 high at y0 = 460 on 480 rows gives rows 0 to 19.
bool VisiblePart(int32_t w, int32_t h, ScreenRect clip, int32_t x0, int32_t y0, int32_t pitch, int32_t surfaceHeight,
                 Visible* v) {
    clip = clip.Intersect(ScreenRect{0, 0, pitch, surfaceHeight});
    if (clip.IsEmpty()) return false;
    // 64-bit differences, since a position far off the surface could overflow 32 bits.
    int64_t left = clip.left > x0 ? int64_t(clip.left) - x0 : 0;
    int64_t right = clip.right < int64_t(x0) + w ? int64_t(clip.right) - x0 : w;
    if (left >= right) return false;
    int64_t top = clip.top > y0 ? int64_t(clip.top) - y0 : 0;
    int64_t last = clip.bottom < int64_t(y0) + h ? int64_t(clip.bottom) - y0 - 1 : h - 1;
    if (top > last) return false;
    *v = Visible{int32_t(left), int32_t(right), int32_t(top), int32_t(last)};
    return true;
}

}  // namespace

const GumpArtImage* GetGumpArtImage(int32_t gumpId) {
    if (gumpId < 0 || gumpId >= kGumpIdCount) return nullptr;
    // A new generation drops the whole table, so image pointers handed out earlier become invalid
    // and reports start afresh.
    if (!g_gumpCache || g_gumpGeneration != ValidatedArtGeneration()) {
        g_gumpCache = std::make_unique<PagedTable<GumpCacheEntry, kGumpIdCount>>();
        g_gumpGeneration = ValidatedArtGeneration();
    }
    // The record is fetched on every call; only the outcome of the run check is cached.
    DataItem item = FetchDataItem(ArtFiles::kGumpIndex, ArtFiles::kGumpData, gumpId);
    if (!item.data) return nullptr;
    GumpCacheEntry& e = g_gumpCache->At(gumpId);
    if (e.data != item.data || e.length != item.length || e.extra != item.extra) {
        e.data = item.data;
        e.length = item.length;
        e.extra = item.extra;
        // An extra word of 0x00C80064 means 200 wide and 100 high.
        int32_t w = static_cast<int32_t>((static_cast<uint32_t>(item.extra) >> 16) & 0xffff);
        int32_t h = item.extra & 0xffff;
        e.bad = !e.image.Assign(item.data, static_cast<size_t>(item.length), w, h);
        // The flag survives a change of record, so an id is reported at most once per table.
        if (e.bad && !e.reported) {
            e.reported = true;
            QXReport::error("GumpArt::GetGumpArtImage: gump art %d (%d x %d, %d bytes) is malformed; not drawn.\n",
                            gumpId, w, h, item.length);
        }
    }
    return e.bad ? nullptr : &e.image;
}

GumpArtSeam& GumpArtTestSeam() {
    static GumpArtSeam seam;
    return seam;
}

bool GetGumpArtSize(int32_t gumpId, int32_t* width, int32_t* height) {
    // Once set, the seam has the final word: an id it refuses gives 0 x 0 and false, without
    // falling back to the files.
    if (const GumpArtSeam& seam = GumpArtTestSeam(); seam.size) {
        int32_t w = 0, h = 0;
        const bool found = gumpId >= 0 && gumpId <= 0xffff && seam.size(gumpId, w, h) && w > 0 && h > 0;
        if (width) *width = found ? w : 0;
        if (height) *height = found ? h : 0;
        return found;
    }
    const GumpArtImage* img = GetGumpArtImage(gumpId);
    if (width) *width = img ? img->Width() : 0;
    if (height) *height = img ? img->Height() : 0;
    return img != nullptr;
}

void GetGumpArtSize(int32_t gumpId, int32_t& width, int32_t& height) { GetGumpArtSize(gumpId, &width, &height); }

GumpArtExtent GumpArtSize(int32_t gumpId) {
    GumpArtExtent s;
    GetGumpArtSize(gumpId, &s.w, &s.h);
    return s;
}

void DrawGumpArtImageClipped(SpanOp op, const GumpArtImage& image, const ScreenRect& clip, int32_t x0, int32_t y0,
                             uint16_t* surface, int32_t pitch, int32_t surfaceHeight) {
    if (!image.Valid() || !surface || !op) return;
    Visible v;
    if (!VisiblePart(image.Width(), image.Height(), clip, x0, y0, pitch, surfaceHeight, &v)) return;
    int32_t n = v.right - v.left;
    uint16_t* row = RowBuffer(n);
    bool to565 = PixelFormat::Is565();
    for (int32_t y = v.top; y <= v.last; ++y) {
        image.DecodeRow(y, v.left, v.right, row);
        // Clipping makes y0 + y a valid surface row even when y0 is negative; pitch counts pixels,
        // not bytes.
        uint16_t* dst = surface + static_cast<intptr_t>(y0 + y) * pitch + (x0 + v.left);
        // The operation must run before the conversion, which rewrites its results in place.
        op(dst, row, n);
        if (to565) ConvertWritten565(dst, row, n);
    }
}

void DrawGumpArt(SpanOp op, int32_t gumpId, int32_t x, int32_t y, uint16_t* surface, int32_t pitch,
                 int32_t surfaceHeight) {
    const GumpArtImage* img = GetGumpArtImage(gumpId);
    if (!img) return;
    // The widest possible rectangle leaves the surface itself as the only limit.
    DrawGumpArtImageClipped(op, *img, ScreenRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, x, y, surface, pitch,
                            surfaceHeight);
}

void DrawGumpArtClipped(SpanOp op, int32_t gumpId, const ScreenRect& clip, int32_t x, int32_t y, uint16_t* surface,
                        int32_t pitch, int32_t surfaceHeight) {
    const GumpArtImage* img = GetGumpArtImage(gumpId);
    if (!img) return;
    DrawGumpArtImageClipped(op, *img, clip, x, y, surface, pitch, surfaceHeight);
}

// Bitmap rows lie exactly width pixels apart. Unlike gump art, the pixels get no 565 conversion
// after the operation.
void BlitClipped(SpanOp op, const uint16_t* bitmap, const ScreenRect& clip, int32_t width, int32_t height, int32_t x0,
                 int32_t y0, uint16_t* surface, int32_t pitch, int32_t surfaceHeight) {
    if (!bitmap || !surface || !op || width <= 0 || height <= 0) return;
    Visible v;
    if (!VisiblePart(width, height, clip, x0, y0, pitch, surfaceHeight, &v)) return;
    for (int32_t y = v.top; y <= v.last; ++y)
        op(surface + static_cast<intptr_t>(y0 + y) * pitch + (x0 + v.left),
           bitmap + static_cast<intptr_t>(y) * width + v.left, v.right - v.left);
}

void Blit(SpanOp op, const uint16_t* bitmap, int32_t width, int32_t height, int32_t x, int32_t y, uint16_t* surface,
          int32_t pitch, int32_t surfaceHeight) {
    BlitClipped(op, bitmap, ScreenRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, width, height, x, y, surface, pitch,
                surfaceHeight);
}

uint16_t GetGumpArtPixel(int32_t gumpId, int32_t x, int32_t y) {
    if (const GumpArtSeam& seam = GumpArtTestSeam(); seam.pixel) {
        int32_t w = 0, h = 0;
        // The size may come from the seam or the files, depending on whether seam.size is set; the
        // seam's colour is then returned unconverted.
        if (!GetGumpArtSize(gumpId, &w, &h) || x < 0 || y < 0 || x >= w || y >= h) return 0;
        return seam.pixel(gumpId, x, y);
    }
    const GumpArtImage* img = GetGumpArtImage(gumpId);
    if (!img) return 0;
    uint16_t c = img->Pixel(x, y);
    // 0 stays 0, so callers can still test for transparency.
    if (c && PixelFormat::Is565()) c = PixelFormat::To565(c);
    return c;
}
