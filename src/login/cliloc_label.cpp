#include "login/cliloc_label.h"

#include <string>

#include "core/language_manager.h"
#include "core/wide_string.h"
#include "graphics/font_manager.h"
#include "graphics/pixel_format.h"
#include "graphics/screen_rect.h"
#include "graphics/unicode_font.h"
#include "gumps/gump.h"

uint16_t LabelWhite() { return PixelFormat::Is565() ? 0xFFFF : 0x7FFF; }

bool DrawClilocLabel(CGump* window, int32_t number, int32_t x, int32_t y, int32_t font, uint16_t colour) {
    if (window == nullptr || window->frames == nullptr || window->frames[0] == nullptr) return false;
    if (!LanguageManager::isStarted()) return false;
    const CWideString text = LanguageManager::GetClilocString(number, 0, 1);
    if (text.isEmpty()) return false;
    uint16_t* block = window->frames[0];
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    const ScreenRect clip{0, 0, w, h};
    if (UnicodeFontsLoaded()) {
        const int32_t saved = UnicodeGetFont();
        UnicodeSetFont(font);
        UnicodeDrawText(PixelBlockPixels(block), w, text.GetText(), x, y, colour, clip);
        UnicodeSetFont(saved);
        return true;
    }
    // FIXME: the start-up loads no unicode fonts yet (src/graphics/unicode_font.cpp,
    // UnicodeSetFontData); until it does, the label is set in the 8-bit font of the same
    // number, its printable characters only.
    std::string narrow;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetText()[i];
        narrow += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    int32_t tw = 0, th = 0, top = 0;
    FontManager::GetStringExtent(font, narrow.c_str(), &tw, &th, &top);
    FontManager::DrawString(x, y + top, font, 0, narrow.c_str(), PixelBlockPixels(block), w, clip);
    return true;
}
