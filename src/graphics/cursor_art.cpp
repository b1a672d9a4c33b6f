/*
 * Unpacks an art record's run-length image into a plain row-major pixel array, unless a test has
 * installed its own provider, which then answers every request.
 */
#include "graphics/cursor_art.h"

#include <cstddef>

#include "graphics/skip_draw_handler.h"

std::function<CursorArt(int32_t artId)>& CursorArtTestSeam() {
    static std::function<CursorArt(int32_t)> seam;
    return seam;
}

CursorArt GetCursorArt(int32_t artId) {
    if (const auto& seam = CursorArtTestSeam()) return seam(artId);
    CursorArt art;
    const RleImage* image = GetArtImage(artId);
    if (image == nullptr || !image->Valid()) return art;
    art.width = image->Width();
    art.height = image->Height();
    // Each side is widened before multiplying, so the product is not computed in int32_t.
    art.pixels.resize(size_t(art.width) * size_t(art.height));
    for (int32_t y = 0; y < art.height; ++y)
        for (int32_t x = 0; x < art.width; ++x) art.pixels[size_t(y) * art.width + x] = RleGetPixel(image, x, y);
    return art;
}
