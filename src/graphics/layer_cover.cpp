/*
 * Tests a slot against the graphics in at most two others, so a layer without a case here always
 * stays visible.
 */
#include "graphics/layer_cover.h"

bool IsLayerCovered(int32_t layer, const int32_t g[kCoverSlots]) {
    auto filled = [&](int32_t l) { return g[l] >= 0; };
    switch (layer) {
    case 3: return g[4] == 5137 || filled(24);
    case 4: return filled(24);
    case 11: return g[22] == 8270 || g[22] == 8271 || (g[22] >= 9859 && g[22] <= 9862);
    case 13:
    case 19: return filled(22);
    default: return false;
    }
}
