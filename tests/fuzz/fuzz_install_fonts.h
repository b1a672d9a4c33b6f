// The install's fonts as the client loads them at start-up, made by the install writers: the
// ASCII fonts and the three Unicode fonts, for the harnesses whose windows draw text.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/unicode_font.h"
#include "mkdata/graphics_encode.h"

namespace qxfuzz {

// The font bytes are made once and kept for the whole run: the font managers read them where
// they lie.
inline void LoadInstallFonts() {
    static const std::vector<uint8_t> fonts = mkdata::MakeFontsMul();
    FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    static const std::array<std::vector<uint8_t>, 3> unicode = {mkdata::MakeUnifont(0), mkdata::MakeUnifont(1),
                                                                mkdata::MakeUnifont(2)};
    for (int32_t i = 0; i < 3; ++i) UnicodeSetFontData(i, unicode[size_t(i)].data(), unicode[size_t(i)].size());
}

}  // namespace qxfuzz
