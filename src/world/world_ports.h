// The world's answers to what the display and the sound ask of it (graphics/display.h,
// audio/audio_world.h): the player, the map's distances, the art tables' sound ids, the server's
// feature switches, the back buffer's layout. Installed at start-up with the rest of the client's
// ports (InstallClientPorts, app/client_ports.h), and so before every test.
#pragma once

// The sound's questions (audio/audio_world.h).
void InstallClientAudioWorld();
// The display's question (graphics/display.h).
void InstallClientDisplayWorld();
