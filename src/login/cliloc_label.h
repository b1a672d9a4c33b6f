// Localized labels of the login screens: a text drawn once into a window's own frame (the
// label of the stored-settings box of character selection), or a read-only UTF-16 text control
// (the column headers and the sort caption of the server list).
#pragma once
#include <cstdint>

class CGump;
class CUnicodeInputControlGump;

// The white of the back buffer's pixel layout.
uint16_t LabelWhite();
// Draws cliloc `number` into frame 0 of `window` at (x, y) in unicode font `font` and
// `colour`, clipped to the frame. False (nothing drawn) when the text or the fonts are missing.
bool DrawClilocLabel(CGump* window, int32_t number, int32_t x, int32_t y, int32_t font, uint16_t colour);
// Adds to `owner` a read-only UTF-16 text control of w x h at (x, y) holding cliloc `number`
// (at most `maxLength` characters) in white. The control is returned even when the text is
// missing, so the window's layout does not depend on the language files.
CUnicodeInputControlGump* AddClilocLabel(CGump* owner, int32_t number, int32_t x, int32_t y, int32_t w, int32_t h,
                                         int32_t maxLength, int32_t hue);
