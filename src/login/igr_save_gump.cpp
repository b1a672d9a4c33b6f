/*
 * Draws the wait message into the box's frame once, at construction, and records the newest box
 * for Current() to return until that box is destroyed.
 */
#include "login/igr_save_gump.h"

#include "graphics/gump_art.h"
#include "graphics/unicode_font.h"

namespace {
GumpRef<CIGR_SaveGump> g_current;
}  // namespace

CIGR_SaveGump::CIGR_SaveGump(const std::u16string& message)
    : CModalBoxGump("IGRSave gump", "framedata for CIGR_SaveGump") {
    const ScreenRect clip{33, 30, width - 33, height - 30};
    // Without the unicode fonts (a broken install) the box still shows, empty.
    if (uint16_t* block = Frame(); block != nullptr && !clip.IsEmpty() && UnicodeFontsLoaded())
        UnicodeDrawText(PixelBlockPixels(block), width, message.c_str(), 33, 30, 1, clip);
    g_current = this;
}

CIGR_SaveGump::~CIGR_SaveGump() {
    // A later box may have replaced this one; deleting the older must not make Current() lose the
    // newer.
    if (g_current == this) g_current = nullptr;
}

CIGR_SaveGump* CIGR_SaveGump::Current() { return g_current; }
