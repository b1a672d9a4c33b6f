// The game area's world in the running client (gumps/map_gump.h): the world objects and the
// object manager, the player, the application's targeting state, the options, the messages the
// clicks send and the windows they open.
#pragma once
#include "gumps/map_gump.h"

// Installs the client's answer to each of the game area's concerns.
void InstallClientGameArea();
// The client's objects and player, for the few callers that ask them whatever is installed.
GameAreaObjects& ClientGameAreaObjects();
GameAreaPlayer& ClientGameAreaPlayer();
