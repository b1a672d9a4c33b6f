// The 8-bit bitmap fonts of "fonts.mul" (character codes 32..255) and four small drawing
// primitives on gump pixel blocks.
//
// fonts.mul holds up to 25 font slots one after another: a header byte (0: empty slot),
// then 224 glyphs {u8 width, u8 height, u8 baseline, width x height u16 pixels}. A glyph's
// last pixel row lies `baseline` rows below the drawing y; pixel 0 is transparent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/screen_rect.h"
#include "graphics/text_align.h"

struct HueEntry;

class CFont {
public:
    static constexpr int32_t kFirstChar = 32;
    static constexpr int32_t kGlyphCount = 224;

    struct Glyph {
        uint16_t width = 0;
        uint16_t height = 0;
        std::vector<uint16_t> pixels;  // width x height
        // Per row, the columns from its first to past its last non-zero pixel (0, 0 for an
        // empty row): drawing passes over the transparent ends of a row without reading them.
        std::vector<std::pair<uint8_t, uint8_t>> ink;
    };

    // Builds a font from 224 glyph records; `consumed` receives the bytes used. False when
    // the bytes end inside a glyph (the font is then unusable).
    bool Load(const uint8_t* data, size_t size, size_t* consumed);

    // Draws glyph c at (x, y) and returns its width, or 0 when nothing was drawn (no glyph,
    // or not wholly inside the clip horizontally).
    int32_t DrawGlyph(int32_t x, int32_t y, int32_t hue, int32_t c, uint16_t* dst, int32_t pitch,
                      const ScreenRect& clip) const;

    const Glyph* GetGlyph(int32_t c) const;
    int32_t Baseline(int32_t c) const;

    int32_t partialHue = 0;  // 1: a hue colours only the grey pixels

private:
    Glyph glyphs_[kGlyphCount];
    int32_t baselines_[kGlyphCount] = {};
};

class FontManager {
public:
    static constexpr int32_t kFontCount = 25;

    static void startup();
    static void shutdown();
    // Opens "fonts.mul" through the file manager; a missing file is fatal.
    static void LoadFonts();
    // Builds the font table from the bytes of a fonts.mul; a font cut off by the end of the
    // data is dropped with an error report. Returns the number of fonts loaded.
    static int32_t LoadFontsFromBytes(const uint8_t* data, size_t size);
    // A version patch: replaces font `font` by one built from 224 glyph records (no header
    // byte). The new font colours every pixel with a hue. False for a bad number or data.
    static bool ReplaceFont(int32_t font, const uint8_t* data, size_t size);
    // Applies the font patches of the version file (after LoadVersionFile); returns the
    // number of fonts replaced.
    static int32_t ApplyVersionPatches();
    // Sets the partial-hue flags of fonts 0..8 (0, 1, 2, 3 and 7 are partial).
    static void SetPartialHueFlags();

    static bool IsFontLoaded(int32_t font);
    static const CFont* GetFont(int32_t font);
    static bool HasGlyph(int32_t font, int32_t c);
    static int32_t GetGlyphWidth(int32_t font, int32_t c);
    static int32_t GetStringWidth(int32_t font, int32_t count, const char* text);
    static int32_t GetStringExtent(int32_t font, const char* text, int32_t* width, int32_t* height, int32_t* topOffset);

    static int32_t DrawString(int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, uint16_t* dst,
                              int32_t pitch, const ScreenRect& clip);
    static int32_t DrawstringBuf(int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, int32_t width,
                                 uint16_t* dst, int32_t pitch, const ScreenRect& clip, int32_t indent,
                                 int32_t lineHeight, TextAlign align);
    static int32_t DrawStringBufEllips(int32_t x, int32_t y, int32_t font, int32_t hue, const char* text, uint16_t* dst,
                                       int32_t pitch, const ScreenRect& clip);
    static int32_t DrawWideString(int32_t x, int32_t y, int32_t font, int32_t hue, const char16_t* text, uint16_t* dst,
                                  int32_t pitch, const ScreenRect& clip);
    static int32_t DrawWideString2(int32_t x, int32_t y, int32_t font, int32_t hue, const char16_t* text, uint16_t* dst,
                                   int32_t pitch, const ScreenRect& clip);

    static int32_t CalcInfoWrap(int32_t font, const char* text, int32_t width, int32_t* widest, int32_t* totalHeight,
                                int32_t* topOffset, int32_t indent);
    static int32_t FindLineBreak(int32_t font, const char* text, int32_t width);
    static void GetStringWrapEndXY(int32_t font, int32_t index, const char* text, int32_t width, int32_t* x,
                                   int32_t* y);
    static int32_t CharsThatFit(int32_t font, const char* text, int32_t width);
    static int32_t CharIndexAtPoint(int32_t font, const char* text, int32_t width, int32_t x, int32_t y);

    // Forgets the last text's lines (they are kept for its drawing after its measuring).
    static void ForgetLaidOutText();

    // The ShadedFonts option: each glyph row darkens a little towards the bottom.
    static void SetShadedFonts(bool on);
    static bool ShadedFonts();
};

// Writes the hue's colour (index = red channel) for grey source pixels, the source pixel
// for coloured ones, and nothing for source pixels of 0.
void CopyRowPartialHue(uint16_t* dst, const uint16_t* src, int32_t count, const HueEntry& hue);

// Primitives on a gump pixel block: block[0] width (also the pitch), block[1] height, then
// width x height pixels. Pixels outside the block are never written. Each returns 1.
int32_t FillRect16(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t colour, uint16_t* block);
int32_t DrawLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, uint16_t* block);
int32_t DrawLineShaded16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t* block);
int32_t CopyLine16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t* dstBlock, const uint16_t* srcBlock);
