#include "gumps/pointer_gump.h"

#include "core/memory_manager.h"
#include "gumps/game_area_gumps.h"
#include "gumps/gump_manager.h"

namespace {

GumpRef<CPointerGump> g_pointer;

}  // namespace

CPointerGump* GetPointerGump() {
    // The gump manager may have deleted it (closing every window): a dead one is forgotten.
    if (g_pointer != nullptr && !CGump::IsAlive(g_pointer)) g_pointer = nullptr;
    return g_pointer;
}

void ShowPointerGump(int32_t x, int32_t y, int32_t show) {
    CPointerGump* pointer = GetPointerGump();
    if (pointer == nullptr) {
        // Hiding a pointer that was never shown needs no gump.
        if (show == 0 || !CGumpManager::IsStarted()) return;
        pointer = new CPointerGump(x, y, show);
        CGumpManager::AddGump(pointer, nullptr, 0);
        g_pointer = pointer;
        return;
    }
    if (show != 0) {
        pointer->locationX = x;
        pointer->locationY = y;
        pointer->visible = true;
    } else {
        pointer->visible = false;
    }
}
