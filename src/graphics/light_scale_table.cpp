/*
 * Fills the whole table at compile time, so even static initialisers elsewhere read finished
 * values.
 */
#include "graphics/light_scale_table.h"

namespace {

constexpr LightScaleTable Build() {
    LightScaleTable t{};
    for (int level = 0; level < 32; ++level)
        for (int ch = 0; ch < 32; ++ch) {
            // Integer division rounds down: channel 31 at level 8 gives 31 * 24 / 32 = 23.
            int v = ch * (32 - level) / 32;
            t.scale[level][ch] = static_cast<uint8_t>(v);
            t.red[level][ch] = static_cast<uint16_t>(v << 10);
            t.green[level][ch] = static_cast<uint16_t>(v << 5);
            t.blue[level][ch] = static_cast<uint16_t>(v);
        }
    return t;
}

constexpr LightScaleTable kTable = Build();

}  // namespace

const LightScaleTable& GetLightScaleTable() { return kTable; }
