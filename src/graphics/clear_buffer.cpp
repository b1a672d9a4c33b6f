#include "graphics/clear_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "graphics/back_buffer.h"
#include "graphics/graphic_tables.h"
#include "graphics/skip_draw_handler.h"

namespace {

// The sprite blitters keep their target between calls, and the world's pass leaves it on the
// back buffer (at a base shifted back by up to one buffer for the ring). Writes through it
// need no new look at the pixels, so while it points there the buffer is not taken as clear.
void ForgetClearUnderBlitTarget(BackBuffer& bb) {
    uint16_t* target = nullptr;
    int32_t pitch = 0, height = 0;
    GetBlitTarget(&target, &pitch, &height);
    if (target == nullptr) return;
    const uintptr_t bytes = sizeof(uint16_t) * static_cast<uintptr_t>(bb.PixelCount());
    const auto begin = reinterpret_cast<uintptr_t>(std::as_const(bb).Pixels());
    const auto at = reinterpret_cast<uintptr_t>(target);
    if (at + bytes >= begin && at < begin + bytes) bb.Pixels();
}

}  // namespace

void ClearBackBuffer() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.HasPixels()) return;
    ForgetClearUnderBlitTarget(bb);
    bb.ClearPixels();
}

void ClearGameArea() {
    BackBuffer& bb = TheBackBuffer();
    if (!bb.HasPixels()) return;
    ForgetClearUnderBlitTarget(bb);
    // A clear buffer stays clear; the rows below would only write zeros over zeros.
    if (bb.PixelsClear()) return;
    const int32_t w = std::min(GraphicManager::GetScreenWidth(), bb.Width());
    const int32_t h = std::min(GraphicManager::GetScreenHeight(), bb.Height());
    for (int32_t y = 0; y < h; ++y)
        bb.ForRowSegment(0, y, w, [](uint16_t* dst, int32_t, int32_t n) {
            std::memset(dst, 0, sizeof(uint16_t) * static_cast<size_t>(n));
        });
}
