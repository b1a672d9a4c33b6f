// Arbitrary bytes through the readers of the graphic data files. The first byte picks the
// reader; the rest is the record or the file:
//   0 an item art record                 1 a land tile record
//   2 a gump art record (width and height in the first four bytes)
//   3 a texture record (size flag first)  4 "hues.mul"
//   5 "fonts.mul"                         6 a unicode font file (laid out as said below)
//   7 "palette.mul"                       8 the animation info file
//   9 a hue patch block (block first)     10 a font patch (font number first)
// Records come through the data item source the client reads art from, so the validating
// fetches are the ones the drawing uses; everything accepted is then drawn into a small
// target, and every read and write must stay inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/art_source.h"
#include "graphics/back_buffer.h"
#include "graphics/font_manager.h"
#include "graphics/graphic_tables.h"
#include "graphics/gump_art.h"
#include "graphics/hue_manager.h"
#include "world/land_draw_items.h"
#include "graphics/land_tile.h"
#include "graphics/skip_draw_handler.h"
#include "graphics/span_ops.h"
#include "graphics/unicode_font.h"

namespace {

volatile uint32_t g_sink;

constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

// The one record the source hands out; a copy, so reads past its end are seen.
std::vector<uint8_t> g_record;
int32_t g_index = -1;
int32_t g_item = -1;
int32_t g_extra = 0;

DataItem Fetch(int32_t indexFile, int32_t, int32_t item) {
    if (indexFile != g_index || item != g_item) return {};
    return DataItem{g_record.data(), static_cast<int32_t>(g_record.size()), g_extra};
}

// The art caches check a record once per id and address, and the same address may hold
// different bytes from one input to the next, so no input may meet an entry an earlier one
// made. Forgetting the validated art only marks the caches stale (each one is made afresh at
// its next use), so it is done after every input, and the cache the input filled is then made
// afresh at once over nothing served: what the input allocated is freed before the next one.
// An input that leaves more blocks allocated than it found makes the fuzzer run it again and
// scan the whole heap for leaks, which costs more than the readers many times over.
enum class Cache { None, Art, Land, Gump, Texture };
Cache g_used = Cache::None;

int32_t Serve(Cache cache, int32_t indexFile, int32_t item, const uint8_t* data, size_t size, int32_t extra) {
    g_record.assign(data, data + size);
    g_index = indexFile;
    g_item = item;
    g_extra = extra;
    g_used = cache;
    return g_item;
}

void EmptyUsedCache() {
    g_index = -1;
    ForgetValidatedArt();
    int32_t flag = 0;
    switch (g_used) {
    case Cache::Art: GetArtImage(0x4001); break;
    case Cache::Land: GetLandArt(1); break;
    case Cache::Gump: GetGumpArtImage(7); break;
    case Cache::Texture: GetTexture(5, &flag); break;
    case Cache::None: break;
    }
    g_used = Cache::None;
}

// A few pixels of the target, so the drawing is not left out: a loop over all of them here
// would be traced pixel by pixel (ASan checks every write the drawing makes anyway).
uint32_t Sum(const std::vector<uint16_t>& pixels) {
    return pixels.empty() ? 0u : uint32_t(pixels.front()) + pixels[pixels.size() / 2] + pixels.back();
}

constexpr SpanOp kOps[] = {&SpanCopy, &SpanCopyTransparent, &SpanHue, &SpanPartialHue, &SpanBlendHalf};

uint32_t ItemArt(const uint8_t* data, size_t size, std::vector<uint16_t>& target) {
    const int32_t id = Serve(Cache::Art, ArtFiles::kArtIndex, 0x4001, data, size, 0);
    const RleImage* image = GetArtImage(id);
    if (!image) return 0;
    uint32_t sum = 0;
    SetBlitTarget(target.data(), kW, kH);
    const ScreenRect clip{0, 0, kW, kH};
    // Every column of places with one row of places, the row turning with the size: over the
    // inputs every place is tried, and each input draws six times, not thirty-six.
    constexpr int32_t kXs[] = {-3000, -5, 0, 20, 63, 3000};
    constexpr int32_t kYs[] = {-3000, -5, 0, 30, 47, 3000};
    for (size_t i = 0; i < 6; ++i) {
        const int32_t x = kXs[i], y = kYs[(i + size) % 6];
        for (SpanOp op : kOps) BlitRleClipped(op, image, clip, x, y);
        BlitRle(&SpanCopy, image, x, y);
        sum += RleGetPixel(image, x & 63, y & 63);
    }
    SetBlitTarget(nullptr, 0, 0);
    return sum;
}

uint32_t LandTile(const uint8_t* data, size_t size) {
    const int32_t id = Serve(Cache::Land, ArtFiles::kArtIndex, 1, data, size, 0);
    const uint16_t* tile = GetLandArt(id);
    if (!tile) return 0;
    BackBuffer buffer;
    buffer.Create(kW, kH);
    // As for item art: each column of places with one row, turning with the size.
    constexpr int32_t kXs[] = {-44, -10, 0, 30, 63};
    constexpr int32_t kYs[] = {-44, -10, 0, 20, 47};
    for (size_t i = 0; i < 5; ++i) {
        const int32_t x = kXs[i], y = kYs[(i + size) % 5];
        DrawLandTileImage(tile, x, y, buffer.Bounds(), buffer, LandTileColour::Own);
        DrawLandTileImage(tile, x, y, ScreenRect{5, 5, 40, 30}, buffer, LandTileColour::Grey);
    }
    uint32_t sum = 0;
    for (int32_t i = 0; i < buffer.PixelCount(); ++i) sum += buffer.Pixels()[i];
    return sum + tile[kLandTilePixels - 1];
}

uint32_t GumpArt(const uint8_t* data, size_t size, std::vector<uint16_t>& target) {
    if (size < 4) return 0;
    // Small sides most of the time, any side now and then.
    int32_t width = data[0] | (data[1] << 8);
    int32_t height = data[2] | (data[3] << 8);
    if (!(data[1] & 0x80)) width &= 0x7f;
    if (!(data[3] & 0x80)) height &= 0x7f;
    const int32_t id = Serve(Cache::Gump, ArtFiles::kGumpIndex, 7, data + 4, size - 4, (width << 16) | height);
    uint32_t sum = 0;
    GumpArtImage own;
    if (own.Assign(g_record.data(), g_record.size(), width, height)) {
        std::vector<uint16_t> row(static_cast<size_t>(own.Width()) + 2);
        for (int32_t y = 0; y < own.Height() && y < 256; ++y) {
            own.DecodeRow(y, 0, own.Width(), row.data());
            own.DecodeRow(y, own.Width() / 3, own.Width() / 2, row.data());
            sum += row[0] + own.Pixel(own.Width() - 1, y);
        }
        // Each place with one of the span operations, turning with the size.
        constexpr int32_t kXs[] = {-5000, -3, 0, 40, 5000};
        for (size_t i = 0; i < 5; ++i)
            DrawGumpArtImageClipped(kOps[(i + size) % 5], own, ScreenRect{0, 0, kW, kH}, kXs[i], kXs[i] / 2,
                                    target.data(), kW, kH);
    }
    int32_t w = 0, h = 0;
    if (GetGumpArtSize(id, &w, &h)) {
        DrawGumpArt(&SpanCopy, id, -2, 3, target.data(), kW, kH);
        DrawGumpArtClipped(&SpanHue, id, ScreenRect{2, 2, 30, 30}, 1, 1, target.data(), kW, kH);
        sum += GetGumpArtPixel(id, w - 1, h - 1) + GetGumpArtPixel(id, -1, 5);
    }
    return sum;
}

uint32_t Texture(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t id = Serve(Cache::Texture, TextureFiles::kIndex, 5, data + 1, size - 1, data[0] % 3);
    int32_t flag = 0;
    const uint16_t* pixels = GetTexture(id, &flag);
    if (!pixels) return 0;
    const int32_t side = flag ? 128 : 64;
    return pixels[0] + pixels[side * side - 1];
}

uint32_t Hues(const uint8_t* data, size_t size) {
    uint32_t sum = static_cast<uint32_t>(HueManager::LoadFromBytes(data, size));
    for (int32_t h : {0, 1, 2, 1000, HueManager::kHueCount - 1, HueManager::kHueCount, 0x7fff})
        sum += HueManager::GetHue(h).colors[31];
    return sum;
}

uint32_t HuePatch(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t block = (data[0] | (data[1] << 8)) - 2;
    uint32_t sum = HueManager::PatchBlock(block, data + 2, size - 2);
    sum += HueManager::GetEntry(block * HueManager::kEntriesPerBlock & 0xfff).colors[0];
    return sum;
}

uint32_t DrawSomeText(std::vector<uint16_t>& target, size_t size) {
    static const char* const kTexts[] = {"", "Ab", " ~!{}", "\x7f\x80\xff\x1f a long line of words to wrap"};
    uint32_t sum = 0;
    const ScreenRect clip{0, 0, kW, kH};
    for (int32_t font = 0; font < FontManager::kFontCount + 1; ++font) {
        if (!FontManager::IsFontLoaded(font)) continue;
        for (const char* text : kTexts) {
            int32_t w = 0, h = 0, top = 0;
            sum += static_cast<uint32_t>(FontManager::GetStringExtent(font, text, &w, &h, &top));
            sum += static_cast<uint32_t>(FontManager::GetStringWidth(font, static_cast<int32_t>(strlen(text)), text));
            // One place per input (the size picks it).
            constexpr int32_t kXs[] = {-300, 0, 50};
            const int32_t x = kXs[size % 3];
            sum += static_cast<uint32_t>(FontManager::DrawString(x, x / 3, font, 0x21, text, target.data(), kW, clip));
        }
        for (int32_t c : {0, 31, 32, 65, 255, 256}) sum += static_cast<uint32_t>(FontManager::GetGlyphWidth(font, c));
    }
    return sum;
}

uint32_t Fonts(const uint8_t* data, size_t size, std::vector<uint16_t>& target) {
    uint32_t sum = static_cast<uint32_t>(FontManager::LoadFontsFromBytes(data, size));
    return sum + DrawSomeText(target, size);
}

uint32_t FontPatch(const uint8_t* data, size_t size, std::vector<uint16_t>& target) {
    if (size < 1) return 0;
    // Only the patched font is loaded: fonts an earlier input loaded would be drawn too.
    FontManager::LoadFontsFromBytes(nullptr, 0);
    uint32_t sum = FontManager::ReplaceFont(static_cast<int8_t>(data[0]) % 40, data + 1, size - 1);
    return sum + DrawSomeText(target, size);
}

// The characters the unicode font texts below use. A whole font file starts with a 256 KiB
// offset table, too large to fuzz well, so the input holds one offset per character here (in
// this order) and then the glyph bytes; the harness lays them out as the file. An offset with
// the top bit clear counts from the first glyph byte, one with it set is taken as it is (so
// offsets into the table or past the file's end are tried), and 0 means no glyph.
constexpr char16_t kUnicodeChars[] = u" ,<=>AHabcdefilnoprstvwx\x4e2d\xffff";
constexpr size_t kUnicodeTable = 65536 * 4;

uint32_t UnicodeFont(const uint8_t* data, size_t size, std::vector<uint16_t>& target) {
    constexpr size_t kChars = sizeof kUnicodeChars / sizeof kUnicodeChars[0] - 1;
    if (size < kChars * 4) return 0;
    // A file that lives as long as the font refers to it. Its offset table is zero but for
    // the characters above, all of which every input sets, so it is cleared once and only the
    // glyph bytes after it are replaced.
    static std::vector<uint8_t> file(kUnicodeTable, 0);
    file.resize(kUnicodeTable);
    for (size_t i = 0; i < kChars; ++i) {
        uint32_t offset = 0;
        std::memcpy(&offset, data + 4 * i, 4);
        if (offset != 0) offset = (offset & 0x80000000u) ? (offset & 0x7fffffffu) : offset + kUnicodeTable;
        std::memcpy(file.data() + 4 * kUnicodeChars[i], &offset, 4);
    }
    file.insert(file.end(), data + kChars * 4, data + size);
    UnicodeResetFonts();
    UnicodeSetFontData(0, file.data(), file.size());
    UnicodeSetFont(0);
    static const char16_t* const kTexts[] = {u"", u"A", u"Hello world, a line to wrap over", u"\x4e2d\xffff\x20\x0a x",
                                             u"<basefont color=red>x"};
    uint32_t sum = 0;
    const ScreenRect clip{0, 0, kW, kH};
    // One style and one place per input (the size picks them), so every style is tried, and
    // every way of clipping, without multiplying the drawing each input does.
    constexpr int32_t kStyles[] = {0, 1, 2, 4};
    constexpr int32_t kPlaces[] = {-200, 0, 40};
    const int32_t at = kPlaces[size / 4 % 3];
    for (const char16_t* text : kTexts) {
        {
            UnicodeSetStyle(kStyles[size % 4]);
            int32_t w = 0, h = 0, third = 0;
            UnicodeCalcInfo(text, &w, &h, &third);
            UnicodeCalcInfoWrapped(text, 20, &w, &h, &third);
            sum += static_cast<uint32_t>(UnicodeStringWidth(text) + UnicodeFindLineBreak(text, 15) +
                                         UnicodeCharsThatFit(text, 30) + UnicodeCharIndexAtPoint(text, 40, 5, 20));
            int32_t x = 0, y = 0;
            UnicodeGetCharPos(2, text, 30, &x, &y);
            sum += static_cast<uint32_t>(x + y);
            UnicodeDrawText(target.data(), kW, text, at, at / 2, 0x7fff, clip);
            UnicodeDrawTextEllipsis(target.data(), kW, text, at, 3, 0x1234, clip);
            UnicodeDrawTextWrapped(target.data(), 30, kW, text, at, 5, 0x4321, clip, TextAlign::Centre);
            UnicodeDrawTextSelected(target.data(), kW, text, at, 7, 1, clip, 2, 0, 3);
            UnicodeRestoreStyle();
        }
        for (char16_t c : {u'\0', u' ', u'A', u'\x4e2d', u'\xffff'}) {
            int32_t xo = 0, yo = 0, w = 0, h = 0;
            if (const uint8_t* glyph = UnicodeGetGlyph(c, &xo, &yo, &w, &h)) sum += glyph[0];
            sum += static_cast<uint32_t>(UnicodeCharWidth(c));
        }
    }
    UnicodeResetFonts();
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetDataItemSource(&Fetch);
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 400000) return 0;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    static std::vector<uint16_t> target(kW * kH);
    uint32_t sum = 0;
    switch (data[0] % 11) {
    case 0: sum = ItemArt(body, n, target); break;
    case 1: sum = LandTile(body, n); break;
    case 2: sum = GumpArt(body, n, target); break;
    case 3: sum = Texture(body, n); break;
    case 4: sum = Hues(body, n); break;
    case 5: sum = Fonts(body, n, target); break;
    case 6: sum = UnicodeFont(body, n, target); break;
    case 7: {
        std::vector<uint8_t> copy(body, body + n);
        sum = GraphicManager::LoadPaletteFromBytes(copy.data(), copy.size());
        sum += GraphicManager::Palette()[0];
        break;
    }
    case 8: {
        std::vector<uint8_t> copy(body, body + n);
        sum = AnimInfoTable::LoadFromBytes(copy.data(), copy.size());
        for (int32_t b : {-1, 0, 999, 1000}) sum += static_cast<uint32_t>(AnimInfoTable::Get(b).walkFrames);
        break;
    }
    case 9: sum = HuePatch(body, n); break;
    default: sum = FontPatch(body, n, target); break;
    }
    g_sink = sum + Sum(target);
    EmptyUsedCache();
    return 0;
}
