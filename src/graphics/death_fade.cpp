/*
 * Holds the fade step as one integer behind a getter and plain setter.
 */
#include "graphics/death_fade.h"

namespace {
int32_t g_deathFadeStep = 0;
}  // namespace

namespace GraphicManager {

int32_t DeathFadeStep() { return g_deathFadeStep; }
void StoreDeathFadeStep(int32_t step) { g_deathFadeStep = step; }

}  // namespace GraphicManager
