// The walk's client half: the running client's answers to the walk's ports and their install.
// The rules half, which asks these questions, is world/movement.h with world/step_checks.h.
//
// The answers reach the player object, the map manager, the step checks, the draw lists, the
// view and the game connection; the path search gets the step rules' standing heights.
#pragma once
#include "world/movement.h"

namespace Movement {
// Installs the client's answer to each of the walk code's concerns and gives the path search
// the step rules' standing heights.
void InstallClientWorld();
// Whether the clock and sound in use are the client's (the concern's own default works too).
bool ClientClockAndSoundInstalled();
}  // namespace Movement
