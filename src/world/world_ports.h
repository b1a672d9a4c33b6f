// The world's answers to what the display and the sound ask of it (graphics/display.h,
// audio/audio_world.h): the player, the map's distances, the art tables' sound ids, the server's
// feature switches, the back buffer's layout. Installed at start-up by the application
// (InstallClientBasePorts), and so before every test.
#pragma once

void InstallWorldPorts();
