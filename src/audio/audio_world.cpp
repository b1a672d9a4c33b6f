/*
 * Measures tile distance without map wrap, in int, so the subtraction cannot overflow.
 */
#include "audio/audio_world.h"

#include <algorithm>
#include <cstdlib>

int32_t AudioWorld::MapDistance(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
    return std::max(std::abs(ax - bx), std::abs(ay - by));
}
