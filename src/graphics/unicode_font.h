// The unicode text service: three 1-bit fonts ("unifont.mul", "unifont1.mul",
// "unifont2.mul"), a small module-wide text state (font, style, space width, soft edge,
// colour codes), measuring, line breaking into 18-pixel lines, drawing with styles,
// selection and ellipsis, and caret queries.
//
// Font file: 65536 u32 glyph offsets (0: no glyph), then glyphs {i8 x offset, i8 y offset,
// i8 width, i8 height, height rows of (width + 7) / 8 bytes, bit 7 leftmost}. Glyphs are
// checked on every lookup, so a damaged file can only lose glyphs.
//
// Texts are zero-terminated UTF-16 code units.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/screen_rect.h"
#include "graphics/text_align.h"

constexpr int32_t kUnicodeLineHeight = 18;

// State.
int32_t LoadUnicodeFont();
bool UnicodeFontsLoaded();
// Gives font `font` (0..2) the bytes of a font file (tests and tools; the loader uses it
// too). The bytes must outlive their use; null forgets the font.
void UnicodeSetFontData(int32_t font, const uint8_t* data, size_t size);
// Forgets every font and resets the text state (fonts unloaded, font 0, style 0, space 8,
// no soft edge, no colour codes).
void UnicodeResetFonts();
// Forgets the last text broken into lines (kept for its drawing after its measuring).
void UnicodeForgetLaidOutText();
int32_t UnicodeGetFont();
void UnicodeSetFont(int32_t font);
int32_t UnicodeSetStyle(int32_t style);
void UnicodeRestoreStyle();
int32_t UnicodeGetStyle();
bool UnicodeStyleIsItalic();
bool UnicodeStyleIsBold();
bool UnicodeStyleIsUnderlined();
bool UnicodeStyleFlag14();
bool UnicodeStyleFlag15();
int32_t UnicodeGetSpaceWidth();
void UnicodeSetSpaceWidth(int32_t width);
void UnicodeSetAntiAlias(bool on);
bool UnicodeGetShadow();
void UnicodeSetColorCodes(bool on);
bool UnicodeColorCodes();
// Turns the colour codes on for its lifetime (the previous setting comes back after).
class UnicodeColorCodesScope {
public:
    UnicodeColorCodesScope() : was_(UnicodeColorCodes()) { UnicodeSetColorCodes(true); }
    ~UnicodeColorCodesScope() { UnicodeSetColorCodes(was_); }
    UnicodeColorCodesScope(const UnicodeColorCodesScope&) = delete;
    UnicodeColorCodesScope& operator=(const UnicodeColorCodesScope&) = delete;

private:
    bool was_;
};
// The "^" colour code at text[i], as UnicodeDrawText reads it while the codes are on, for text
// laid out elsewhere (the HTML box): `current` becomes the colour after the code (`start` is
// the colour the text began with); the result is the number of characters the code hides: 2
// (the "^" and the letter after it) or 0 (the "^" is an ordinary character). `wide`: the code
// colours in the 565 pixel format.
int32_t UnicodeColourCode(const char16_t* text, size_t length, size_t i, uint16_t start, uint16_t& current, bool wide);

// Glyphs and measuring.
const uint8_t* UnicodeGetGlyph(char16_t c, int32_t* xOffset, int32_t* yOffset, int32_t* width, int32_t* height);
bool UnicodeHasGlyph(char16_t c);
int32_t UnicodeCharWidth(char16_t c);
int32_t UnicodeStringWidth(const char16_t* text);
int32_t UnicodeCharsWidth(int32_t count, const char16_t* text);
void UnicodeCalcInfo(const char16_t* text, int32_t* width, int32_t* height, int32_t* third);
int32_t UnicodeFindLineBreak(const char16_t* text, int32_t width);
void UnicodeCalcInfoWrapped(const char16_t* text, int32_t width, int32_t* widest, int32_t* height, int32_t* third);
int32_t UnicodeCharsThatFit(const char16_t* text, int32_t width);
void UnicodeGetCharPos(int32_t index, const char16_t* text, int32_t width, int32_t* x, int32_t* y);
int32_t UnicodeCharIndexAtPoint(const char16_t* text, int32_t width, int32_t x, int32_t y);

// Drawing: destination pixels, pitch in pixels, clip (right and bottom exclusive; it is also
// kept inside columns 0..pitch-1 and rows from 0).
int32_t UnicodeDrawText(uint16_t* dst, int32_t pitch, const char16_t* text, int32_t x, int32_t y, uint16_t colour,
                        const ScreenRect& clip);
int32_t UnicodeDrawTextSelected(uint16_t* dst, int32_t pitch, const char16_t* text, int32_t x, int32_t y,
                                uint16_t colour, const ScreenRect& clip, uint16_t selectionColour, int32_t first,
                                int32_t last);
int32_t UnicodeDrawTextEllipsis(uint16_t* dst, int32_t pitch, const char16_t* text, int32_t x, int32_t y,
                                uint16_t colour, const ScreenRect& clip);
int32_t UnicodeDrawTextWrapped(uint16_t* dst, int32_t width, int32_t pitch, const char16_t* text, int32_t x, int32_t y,
                               uint16_t colour, const ScreenRect& clip, TextAlign align);
int32_t UnicodeDrawTextWrappedSelected(uint16_t* dst, int32_t width, int32_t pitch, const char16_t* text, int32_t x,
                                       int32_t y, uint16_t colour, const ScreenRect& clip, uint16_t selectionColour,
                                       int32_t first, int32_t last);

// HTML colour values: 15-bit colour or -1.
int32_t ParseColorName(const char16_t* text);
int32_t ParseColorValue(const char16_t* text);
