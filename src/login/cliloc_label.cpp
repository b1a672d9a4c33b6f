/*
 * Fetches a numbered text from LanguageManager and either paints it into a window's frame 0, where
 * it lasts until that frame is repainted, or hands it to a text control added as a child.
 */
#include "login/cliloc_label.h"

#include "core/language_manager.h"
#include "core/wide_string.h"
#include "graphics/pixel_format.h"
#include "graphics/screen_rect.h"
#include "graphics/unicode_font.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"
#include "gumps/unicode_input.h"

// All colour bits set: sixteen in the 565 layout, fifteen in 555, whose top bit belongs to no
// channel.
uint16_t LabelWhite() { return PixelFormat::Is565() ? 0xFFFF : 0x7FFF; }

bool DrawClilocLabel(CGump* window, int32_t number, int32_t x, int32_t y, int32_t font, uint16_t colour) {
    if (window == nullptr || window->frames == nullptr || window->frames[0] == nullptr) return false;
    if (!LanguageManager::isStarted()) return false;
    const CWideString text = LanguageManager::GetClilocString(number, 0, 1);
    if (text.isEmpty()) return false;
    uint16_t* block = window->frames[0];
    const int32_t w = PixelBlockWidth(block), h = PixelBlockHeight(block);
    const ScreenRect clip{0, 0, w, h};
    // The start-up loads the unicode fonts; without them there is nothing to set the text in.
    if (!UnicodeFontsLoaded()) return false;
    // The font is one global setting, so the previous choice is put back once the text is drawn.
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(font);
    UnicodeDrawText(PixelBlockPixels(block), w, text.GetText(), x, y, colour, clip);
    UnicodeSetFont(saved);
    return true;
}

CUnicodeInputControlGump* AddClilocLabel(CGump* owner, int32_t number, int32_t x, int32_t y, int32_t w, int32_t h,
                                         int32_t maxLength, int32_t hue) {
    auto* label =
        new CUnicodeInputControlGump(CUnicodeInputControlGump::NoArt{}, x, y, owner, w, h, maxLength, hue, false);
    if (LanguageManager::isStarted()) {
        const CWideString text = LanguageManager::GetClilocString(number, 0, 1);
        label->SetText(text.GetText());
    }
    // The colour is set ahead of Redraw, so that the label's painting already uses it.
    label->textColour = LabelWhite();
    label->Redraw();
    CGumpManager::AddGump(label, owner, 0);
    return label;
}
