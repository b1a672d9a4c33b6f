// Colours written as text in the configuration and the data files.
#pragma once
#include <cstdint>

// A configuration colour: "#RRGGBB" (bad digits count 0), "-N" (returned as it is), or a
// decimal 0xRRGGBB, as 15 bits.
int32_t ParseColour(const char* text);
