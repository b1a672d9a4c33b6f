#include "gumps/gump_services.h"

#include "graphics/back_buffer.h"
#include "graphics/display.h"
#include "graphics/gump_art.h"
#include "graphics/skip_draw_handler.h"

namespace gumpsvc {

namespace {
Services g_services;
}  // namespace

Services& Get() { return g_services; }

void Reset() { g_services = Services{}; }

int32_t WindowWidth() {
    const int32_t w = TheBackBuffer().Width();
    return w > 0 ? w : g_services.windowWidth;
}

int32_t WindowHeight() {
    const int32_t h = TheBackBuffer().Height();
    return h > 0 ? h : g_services.windowHeight;
}

void PresentBackBuffer(const ScreenRect& rect) {
    if (g_services.presentBackBuffer)
        g_services.presentBackBuffer(rect);
    else
        ::PresentBackBuffer();
}

void GetGumpArtSize(int32_t id, int32_t& w, int32_t& h) {
    w = 0;
    h = 0;
    if (id < 0 || id > 0xffff) return;
    int32_t aw = 0, ah = 0;
    const bool found = g_services.artSize ? g_services.artSize(id, aw, ah) : ::GetGumpArtSize(id, &aw, &ah);
    if (!found || aw <= 0 || ah <= 0) return;
    w = aw;
    h = ah;
}

uint16_t GetGumpArtPixel(int32_t id, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(id, w, h);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return g_services.artPixel ? g_services.artPixel(id, x, y) : ::GetGumpArtPixel(id, x, y);
}

CursorArt GetCursorArt(int32_t artId) {
    if (g_services.cursorArt) return g_services.cursorArt(artId);
    CursorArt art;
    const RleImage* image = GetArtImage(artId);
    if (image == nullptr || !image->Valid()) return art;
    art.width = image->Width();
    art.height = image->Height();
    art.pixels.resize(size_t(art.width) * size_t(art.height));
    for (int32_t y = 0; y < art.height; ++y)
        for (int32_t x = 0; x < art.width; ++x) art.pixels[size_t(y) * art.width + x] = RleGetPixel(image, x, y);
    return art;
}

}  // namespace gumpsvc
