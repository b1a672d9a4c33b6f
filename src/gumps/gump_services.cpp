#include "gumps/gump_services.h"

#include "core/qx_report.h"

namespace gumpsvc {

namespace {
Services g_services;
}  // namespace

Services& Get() { return g_services; }

void Reset() { g_services = Services{}; }

bool ValidateRawPointer(const void* p, uint32_t validityWord, const char* file, int line) {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    if (raw == 0) {
        QXReport::warning("MemoryManager::validateRawPointer: p == 0, from file '%s', line '%d'\n", file, line);
        return false;
    }
    if (raw == 0xddddddddu) {
        QXReport::warning("MemoryManager::validateRawPointer: p == 0xdddddddd, from file '%s', line '%d'\n", file,
                          line);
        return false;
    }
    if (validityWord != kValidObjectBitPattern) {
        QXReport::warning(
            "MemoryManager::validateRawPointer: validation_code != MemoryManager::VALID_OBJECT_BIT_PATTERN, from "
            "file '%s', line '%d'\n",
            file, line);
        return false;
    }
    return true;
}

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
