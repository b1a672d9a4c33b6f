// The network layer's answer to what the world sends (world/world_wire.h): each message built
// here and sent on the game connection.
#pragma once

class WorldWire;

WorldWire& ClientWorldWire();
// Installs ClientWorldWire (start-up; tests that watch what the world sends).
void InstallClientWorldWire();
