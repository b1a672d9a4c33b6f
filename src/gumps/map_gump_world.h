// The game area's world in the running client (world objects, player, options, messages).
#pragma once
#include "gumps/map_gump.h"

MapGumpWorld& ClientMapGumpWorld();
