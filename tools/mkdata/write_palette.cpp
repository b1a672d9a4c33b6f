// palette.mul: 256 red, green, blue triples: a 6x6x6 colour cube, then a grey ramp.
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

std::vector<uint8_t> MakePaletteMul() {
    std::vector<uint8_t> out;
    // The index is 36 * red + 6 * green + blue, and steps of 51 spread 0-5 over 0-255: entry 100
    // gives 2, 4, 4, so 102, 204, 204.
    for (int i = 0; i < 216; ++i) {
        PutU8(out, static_cast<uint8_t>((i / 36) * 51));
        PutU8(out, static_cast<uint8_t>(((i / 6) % 6) * 51));
        PutU8(out, static_cast<uint8_t>((i % 6) * 51));
    }
    for (int i = 216; i < 256; ++i) {
        // Multiplying before dividing keeps the ramp even: 216 gives 0, 235 gives 124, 255 gives
        // 255.
        uint8_t v = static_cast<uint8_t>((i - 216) * 255 / 39);
        PutU8(out, v);
        PutU8(out, v);
        PutU8(out, v);
    }
    return out;
}

bool WritePalette(const std::string& folder) { return WriteFile(folder + "/" + gfx::kPaletteFile, MakePaletteMul()); }

}  // namespace mkdata
