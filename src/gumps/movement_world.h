// The walk code's world in the running client (the player object, the map manager, the step
// checks, the draw lists, the view and the game connection), and its installation.
#pragma once
#include "world/movement.h"

namespace Movement {
// Installs the client's answer to each of the walk code's concerns and gives the path finder
// the step rules.
void InstallClientWorld();
// Whether the clock and sound in use are the client's (the concern's own default works too).
bool ClientClockAndSoundInstalled();
}  // namespace Movement
