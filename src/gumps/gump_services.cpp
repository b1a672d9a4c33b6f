#include "gumps/gump_services.h"

namespace gumpsvc {

namespace {
Services g_services;
}  // namespace

Services& Get() { return g_services; }

void Reset() { g_services = Services{}; }

void GetGumpArtSize(int32_t id, int32_t& w, int32_t& h) {
    w = 0;
    h = 0;
    if (id < 0 || id > 0xffff || !g_services.artSize) return;
    int32_t aw = 0, ah = 0;
    if (!g_services.artSize(id, aw, ah) || aw <= 0 || ah <= 0) return;
    w = aw;
    h = ah;
}

uint16_t GetGumpArtPixel(int32_t id, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(id, w, h);
    if (x < 0 || y < 0 || x >= w || y >= h || !g_services.artPixel) return 0;
    return g_services.artPixel(id, x, y);
}

}  // namespace gumpsvc
