// The frame driver: once per world step either the world is composed into the dirty
// rectangles or, while the player has just died, the picture fades to black one step at a time;
// then the gump layer draws and presents. Also: art sent by the server, and the comparison of
// the back buffer with a bitmap file for the automation layer.
#pragma once
#include <cstdint>

#include "graphics/death_fade.h"

namespace GraphicManager {

// Sets the fade step (1 starts a fade; 0 stops it and forgets the player last seen). The frame
// driver starts the fade itself on the frame that finds the player's character newly dead.
void SetDeathFadeStep(int32_t step);

// Draws one frame (nothing without a main game connection).
void DrawFrame();

// True when the back buffer matches the 24-bit BMP file at `path` (a black file pixel
// matches anything). The comparison reads the picture as the screen shows it (through the
// ring) and in its own pixel layout (565 when use565 is on).
bool CompareScreenWithBitmap(const char* path);

}  // namespace GraphicManager

// Lowers each channel of `count` back-buffer pixels by one step (none below 0), in the
// buffer's layout (565 when use565 is on).
void DarkenPixels(uint16_t* pixels, int32_t count);

// Stores art the server sent (`length` bytes at `data`; lengthField -1 stores an empty entry)
// and redraws what shows it. The record is checked against the bytes received and validated
// as land art or run-length art before anything is stored. Returns false when refused.
bool ArtUpdate(const uint8_t* data, int32_t length, int32_t artId, int32_t lengthField, int32_t extra);
