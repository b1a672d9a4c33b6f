#include "gumps/window_handles.h"

// Sequence handles are issued and resolved beside the sequences (effect_sequence.cpp).

WindowHandle WindowHandles::Of(const CGump* window) {
    return Make<WindowHandleKind>(window, CGump::GenerationOf(window));
}

CGump* WindowHandles::Find(WindowHandle handle) {
    // Window storage stays window-shaped after a window goes (gump_pool.h), so a closed
    // window's address reads as dead rather than as freed memory.
    const auto* window = static_cast<const CGump*>(AddressOf(handle));
    return window != nullptr && CGump::IsAlive(window, GenerationOf(handle)) ? const_cast<CGump*>(window) : nullptr;
}
