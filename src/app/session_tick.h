// The session tick that the main loop runs once per fixed step (CApp::Tick): the GUI step
// (mouse and gumps) and the world step (speech, sound, movement, weather, macros, one frame,
// keep-alive), paced by the clocks of core/app_tick.h.
#pragma once
#include "core/app_tick.h"

namespace SessionTick {

// The body of CApp::Tick. catchUp is 1 for the extra step that the main loop runs under
// FrameSkipping: it does all the world work but draws no frame.
TickOutcome Run(int catchUp);

}  // namespace SessionTick
