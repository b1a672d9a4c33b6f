// The single pointer gump: the arrow that points the player toward a world place.
#pragma once
#include <cstdint>

class CPointerGump;

// Made at the front on first use, afterwards shown at the new place (show) or hidden.
void ShowPointerGump(int32_t x, int32_t y, int32_t show);
// The pointer gump while it exists, else null.
CPointerGump* GetPointerGump();
