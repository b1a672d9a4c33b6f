#include "graphics/clear_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"

void ClearBackBuffer() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return;
    std::memset(bb.Pixels(), 0, sizeof(uint16_t) * static_cast<size_t>(bb.PixelCount()));
}

void ClearGameArea() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.Pixels()) return;
    const int32_t w = std::min(GraphicManager::GetScreenWidth(), bb.Width());
    const int32_t h = std::min(GraphicManager::GetScreenHeight(), bb.Height());
    for (int32_t y = 0; y < h; ++y)
        bb.ForRowSegment(0, y, w, [](uint16_t* dst, int32_t, int32_t n) {
            std::memset(dst, 0, sizeof(uint16_t) * static_cast<size_t>(n));
        });
}
