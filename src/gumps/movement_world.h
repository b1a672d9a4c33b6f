// The walk code's world in the running client (the player object, the map manager, the step
// checks, the draw lists, the view and the game connection), and its installation.
#pragma once
#include "world/movement.h"

namespace Movement {
World& ClientWorld();
// Makes the client world the walk code's world and gives the path finder the step rules.
void InstallClientWorld();
}  // namespace Movement
