// The windows floor's side of the weak window handles (core/window_handle.h): it alone issues
// them and answers what they name. A handle whose window has closed names nothing, even when a
// newer window has been built at its address.
//
// Main thread only.
#pragma once
#include "core/window_handle.h"
#include "gumps/gump.h"

class CSequence;

class WindowHandles : private WeakHandleIssuer {
public:
    // The handle of a live window; none for null or a window already gone.
    static WindowHandle Of(const CGump* window);
    // The window the handle names, or null once it has closed.
    static CGump* Find(WindowHandle handle);
    // As Find, and of class T (GumpCast): null as well for a window of another class.
    template <class T>
    static T* FindAs(WindowHandle handle) {
        return GumpCast<T>(Find(handle));
    }

    // The same for the effect sequences, which are no windows but are named the same way.
    static SequenceHandle Of(const CSequence* sequence);
    static CSequence* Find(SequenceHandle handle);
};
