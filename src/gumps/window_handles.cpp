#include "gumps/window_handles.h"

#include "gumps/effect_sequence.h"

WindowHandle WindowHandles::Of(const CGump* window) {
    return Make<WindowHandleKind>(window, CGump::GenerationOf(window));
}

CGump* WindowHandles::Find(WindowHandle handle) {
    // Window storage stays window-shaped after a window goes (gump_pool.h), so a closed
    // window's address reads as dead rather than as freed memory.
    const auto* window = static_cast<const CGump*>(AddressOf(handle));
    return window != nullptr && CGump::IsAlive(window, GenerationOf(handle)) ? const_cast<CGump*>(window) : nullptr;
}

SequenceHandle WindowHandles::Of(const CSequence* sequence) {
    return CSequence::IsLive(sequence) ? Make<SequenceHandleKind>(sequence, sequence->generation) : SequenceHandle();
}

CSequence* WindowHandles::Find(SequenceHandle handle) {
    // A sequence's memory goes back to the heap: it is looked up among the live ones before it
    // is read.
    const auto* sequence = static_cast<const CSequence*>(AddressOf(handle));
    return CSequence::IsLive(sequence) && sequence->generation == GenerationOf(handle)
               ? const_cast<CSequence*>(sequence)
               : nullptr;
}
