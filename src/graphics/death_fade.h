// The death fade's step, kept beside the dirty rectangles it stills: while the picture fades to
// black nothing marks itself dirty. The frame driver (world/frame_driver.h) starts the fade,
// advances it once per frame and ends it.
//
// Main thread only.
#pragma once
#include <cstdint>

namespace GraphicManager {

// 0 when no fade runs; 1 to 31 while the death fade runs (dirty marking is off meanwhile).
int32_t DeathFadeStep();
// Stores the step as it is. SetDeathFadeStep (the frame driver) also forgets the player it saw
// last; everything but the frame driver goes through that one.
void StoreDeathFadeStep(int32_t step);

}  // namespace GraphicManager
