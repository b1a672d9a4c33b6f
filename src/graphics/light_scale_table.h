// LightScaleTable: floor(channel * (32 - level) / 32) for a darkness level 0..31 and a 5-bit
// channel, built before the program's entry. Three more copies hold the results already
// shifted into the red, green and blue positions of a 555 pixel.
#pragma once
#include <cstdint>

struct LightScaleTable {
    uint8_t scale[32][32];   // [level][channel]
    uint16_t red[32][32];    // scale << 10
    uint16_t green[32][32];  // scale << 5
    uint16_t blue[32][32];   // scale
};

const LightScaleTable& GetLightScaleTable();
