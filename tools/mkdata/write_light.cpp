// "lightidx.mul" and "light.mul": the light shapes. Record i of the index is {u32 offset,
// u32 length, u16 width, u16 height}; its shape is width x height signed strengths (0..31),
// row by row. Shape i is a round glow of radius 24 + 8 * i, brightest in the middle.
#include <cmath>

#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

std::vector<uint8_t> MakeLightShape(int radius) {
    const int side = 2 * radius;
    std::vector<uint8_t> shape(static_cast<size_t>(side) * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
            const double d = std::sqrt(dx * dx + dy * dy) / radius;
            if (d >= 1.0) continue;
            shape[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>(std::lround(31.0 * (1.0 - d * d)));
        }
    return shape;
}

bool WriteLight(const std::string& folder) {
    IdxMulWriter writer(kLightShapeCount);
    for (int i = 0; i < kLightShapeCount; ++i) {
        const int radius = 24 + 8 * i;
        const int side = 2 * radius;
        writer.set(static_cast<uint32_t>(i), MakeLightShape(radius), side | (side << 16));
    }
    return writer.write(folder + "/lightidx.mul", folder + "/light.mul");
}

}  // namespace mkdata
