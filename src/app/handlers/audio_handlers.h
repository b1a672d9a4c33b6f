// The handlers of the sound (0x54) and music (0x6D) messages (net/audio_messages.h decodes
// them): a sound effect at a place or the ambient loop, and the song the server picks.
#pragma once
#include <cstdint>

void HandleSound(const uint8_t* msg);
void HandleMusic(const uint8_t* msg);
