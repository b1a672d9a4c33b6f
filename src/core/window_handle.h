// Weak names of windows for the floors below the windows: a world object remembers its open
// container window, the texts over it or the effects drawn on it without naming any window class.
//
// A handle is the window's address and the generation it had when the handle was taken. Window
// storage hands a freed block to the next window built, so an address alone may come to name
// another window; the generation tells them apart. Only the windows floor makes a handle from a
// window and turns one back into a window (gumps/window_handles.h): a handle whose window has
// closed turns into nothing, even when another window stands at its address by then. Below the
// windows a handle is only kept, compared and handed back up.
//
// An effect sequence (which plays effect windows and waits on a mobile's animation) is named the
// same way, as a SequenceHandle, so a mobile needs no pointer to it either; the two kinds do not
// mix.
#pragma once
#include <cstddef>
#include <cstdint>

class WeakHandleIssuer;

template <class Kind>
class WeakHandle {
public:
    constexpr WeakHandle() = default;
    constexpr WeakHandle(std::nullptr_t) {}

    // Whether a window was named. It may have closed since: only the windows floor can tell.
    constexpr bool Named() const { return address_ != nullptr; }
    constexpr explicit operator bool() const { return Named(); }
    void Reset() { *this = WeakHandle(); }

    // The same window, as it was when each handle was taken.
    friend constexpr bool operator==(const WeakHandle&, const WeakHandle&) = default;

private:
    friend class WeakHandleIssuer;
    constexpr WeakHandle(const void* address, uint32_t generation) : address_(address), generation_(generation) {}

    const void* address_ = nullptr;
    uint32_t generation_ = 0;
};

struct WindowHandleKind;
struct SequenceHandleKind;
using WindowHandle = WeakHandle<WindowHandleKind>;
using SequenceHandle = WeakHandle<SequenceHandleKind>;

// What the windows floor builds its registry on (gumps/window_handles.h); nothing else makes or
// opens a handle.
class WeakHandleIssuer {
protected:
    template <class Kind>
    static constexpr WeakHandle<Kind> Make(const void* address, uint32_t generation) {
        // Generation 0 is never a live one: a window already gone is named as none.
        return address != nullptr && generation != 0 ? WeakHandle<Kind>(address, generation) : WeakHandle<Kind>();
    }
    template <class Kind>
    static constexpr const void* AddressOf(const WeakHandle<Kind>& handle) {
        return handle.address_;
    }
    template <class Kind>
    static constexpr uint32_t GenerationOf(const WeakHandle<Kind>& handle) {
        return handle.generation_;
    }
};
