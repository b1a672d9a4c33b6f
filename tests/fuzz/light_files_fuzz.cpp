// Arbitrary bytes as the two light files: the first two bytes give the length of the index
// part, the rest is split into "lightidx.mul" and "light.mul". Loading must stay inside both
// and every shape it keeps must lie wholly inside the strengths it copied.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "world/light.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const std::vector<uint8_t> index(data + 2, data + 2 + split);
    const std::vector<uint8_t> shapes(data + 2 + split, data + size);
    thelightthingie::LoadFromBytes(index, shapes);
    uint32_t sum = 0;
    for (int32_t i = 0; i < thelightthingie::kMaxLightIndex; ++i) {
        const thelightthingie::LightShape* s = thelightthingie::GetShape(i);
        if (!s) continue;
        for (int32_t k = 0; k < s->width * s->height; ++k) {
            if (s->strengths[k] > 31) std::abort();
            sum += s->strengths[k];
        }
    }
    thelightthingie::LoadFromBytes({}, {});
    return static_cast<int>(sum & 0);
}
