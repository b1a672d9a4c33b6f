// Where a port's answer is installed: a port class derives from PortSlot<itself> and gets
// Install, Uninstall, Installed and Current. The installer keeps its object alive while it is
// installed; until one is, Current answers with the class's own do-nothing object, so callers
// never test for a missing answer and `Installed` tells the port map whether one was given.
//
// Main thread only.
#pragma once

template <class Port>
class PortSlot {
public:
    static void Install(Port& port) { installed_ = &port; }
    static void Uninstall() { installed_ = nullptr; }
    static bool Installed() { return installed_ != nullptr; }
    static Port& Current() {
        static Port none;
        return installed_ != nullptr ? *installed_ : none;
    }

private:
    static inline Port* installed_ = nullptr;
};
