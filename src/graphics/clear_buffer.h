// Clearing the back buffer: all of it, or only the game area (the layout screen's rows and
// columns, through the ring), leaving what lies beside and below the game area in the window.
#pragma once

// Every pixel of the back buffer to 0 (nothing without a buffer; no writing when nothing was
// drawn since the last clearing).
void ClearBackBuffer();
// The game area's pixels to 0.
void ClearGameArea();
