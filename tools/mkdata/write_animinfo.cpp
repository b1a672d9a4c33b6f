// animinfo.mul: per body id 0..999 the frames of one walking and one running step.
#include "mkdata/graphics_encode.h"
#include "mkdata/graphics_ids.h"
#include "mkdata/idx_mul_writer.h"
#include "mkdata/mkdata_writers.h"

namespace mkdata {

std::vector<uint8_t> MakeAnimInfoMul() {
    std::vector<uint8_t> out;
    for (int body = 0; body < 1000; ++body) {
        // Large monsters (the low body ids) take longer steps; people and animals 4 and 2.
        bool large = body < 200 && body % 5 == 0;
        PutU8(out, large ? 6 : 4);
        PutU8(out, large ? 3 : 2);
    }
    return out;
}

bool WriteAnimInfo(const std::string& folder) {
    return WriteFile(folder + "/" + gfx::kAnimInfoFile, MakeAnimInfoMul());
}

}  // namespace mkdata
