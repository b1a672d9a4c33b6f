// Arbitrary bytes as "credits.dat": directives, colours, fonts, songs and lines of any length.
// The three unicode fonts are empty tables (no glyphs), so measuring reads no files.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/unicode_font.h"
#include "login/credits_roll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> emptyFont(65536 * 4, 0);
    static const bool ready = [] {
        for (int i = 0; i < 3; ++i) UnicodeSetFontData(i, emptyFont.data(), emptyFont.size());
        return true;
    }();
    (void)ready;
    CreditsRoll roll;
    roll.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (roll.songs.count > CreditsRoll::kMaxSongs || roll.lines.size() > CreditsRoll::kMaxLines) __builtin_trap();
    ResetCreditsDefaults();
    return 0;
}
