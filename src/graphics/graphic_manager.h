// GraphicManager: the screen service's start-up (palette, grey table, walking frame counts)
// and the layout resolution switch. The layout size, projection and tables themselves live in
// graphic_tables.h; the frame driver in world/frame_driver.h; the display in display.h.
#pragma once
#include <cstdint>

namespace GraphicManager {

void startup();
void shutdown();
// 800 x 600 only for exactly (800, 600), else 640 x 480; then the back buffer is re-made.
void SetResolution(int32_t width, int32_t height);

}  // namespace GraphicManager
