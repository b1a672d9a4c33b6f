// A localized text drawn once into a login screen's own frame: the column headers and the
// caption of the server list and the label of the stored-settings box of character selection.
#pragma once
#include <cstdint>

class CGump;

// The white of the back buffer's pixel layout.
uint16_t LabelWhite();
// Draws cliloc `number` into frame 0 of `window` at (x, y) in unicode font `font` and
// `colour`, clipped to the frame. False (nothing drawn) when the text or the fonts are missing.
bool DrawClilocLabel(CGump* window, int32_t number, int32_t x, int32_t y, int32_t font, uint16_t colour);
