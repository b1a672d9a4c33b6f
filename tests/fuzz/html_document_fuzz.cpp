// Arbitrary bytes as UTF-16 HTML text (two bytes a unit, little-endian; the first two bytes
// choose the document flags): parsing, rendering into a small block with a selection, the
// caret queries, link following and measuring must stay inside their buffers, and the
// render must write nothing outside its clip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/unicode_font.h"
#include "gumps/context_help.h"
#include "gumps/context_help_manager.h"
#include "gumps/html_document.h"

namespace {

// A font in which printable ASCII and a few ideographs share one 5 × 9 glyph.
const std::vector<uint8_t>& Font() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> f(65536 * 4, 0);
        const uint32_t at = uint32_t(f.size());
        f.insert(f.end(), {1, 2, 5, 9});
        for (int r = 0; r < 9; ++r) f.push_back(0xF8);
        auto map = [&](uint32_t c) {
            for (int k = 0; k < 4; ++k) f[c * 4 + uint32_t(k)] = uint8_t(at >> (8 * k));
        };
        for (uint32_t c = 0x21; c < 0x7F; ++c) map(c);
        for (uint32_t c = 0x4E00; c < 0x4E10; ++c) map(c);
        return f;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    for (int32_t font = 0; font < 3; ++font) UnicodeSetFontData(font, Font().data(), Font().size());
    const int32_t flags = int32_t(data[0]) | int32_t(data[1]) << 8;
    std::u16string text;
    text.reserve((size - 2) / 2);
    for (size_t i = 2; i + 1 < size; i += 2) {
        char16_t c = char16_t(data[i] | data[i + 1] << 8);
        text.push_back(c == 0 ? u' ' : c);
    }
    HTMLDocument doc(text.c_str(), flags, 0x7FFF);
    constexpr int32_t kW = 48, kH = 40;
    std::vector<uint16_t> block(kW * kH, 0);
    const ScreenRect clip{4, 3, 40, 33};
    const int32_t scroll = int32_t(size % 50) - 10;
    doc.Render(block.data(), kW, kH, &clip, scroll, int32_t(size % 7), int32_t(size % 5), (flags & 0x80) != 0);
    // Every pixel outside the clip stays clear: the whole rows above and below it, and the
    // stretches left and right of it on the rows it spans. Scanning those spans, rather than
    // testing each of the block's pixels against the four edges, leaves the fuzzer tracing
    // the render's comparisons instead of this check's.
    auto clear = [&](int32_t y, int32_t from, int32_t to) {
        uint16_t any = 0;
        for (int32_t x = from; x < to; ++x) any |= block[size_t(y * kW + x)];
        return any == 0;
    };
    for (int32_t y = 0; y < kH; ++y) {
        const bool inside = y >= clip.top && y < clip.bottom;
        if (!(inside ? clear(y, 0, clip.left) && clear(y, clip.right, kW) : clear(y, 0, kW))) std::abort();
    }
    std::u16string address;
    doc.FollowLinkAt(6, 5, address);
    int32_t cx = 0, cy = 0;
    doc.CharPosition(int32_t(size % 9), &cx, &cy, &clip, scroll);
    doc.CharIndexAt(cx, cy, &clip, scroll);
    int32_t widest = 0, height = 0;
    doc.Measure(30, &widest, &height, 0, 1, (size & 1) != 0);
    doc.Clear();
    UnicodeResetFonts();
    ContextHelpManager::shutdown();
    return 0;
}
