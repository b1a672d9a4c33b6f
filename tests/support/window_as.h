// The checked window cast of the tests: a test that takes a window for a class it is not fails
// with a message instead of using it as one.
#pragma once
#include <stdexcept>
#include <string>

#include "gumps/gump.h"

namespace qxtest {

[[noreturn]] inline void FailWindowAs(const CGump* g, GumpKind expected) {
    throw std::logic_error(std::string("the window '") + (g->nameTag != nullptr ? g->nameTag : "") +
                           "' is not of the class the test expects (kind " +
                           std::to_string(static_cast<unsigned>(expected)) + ")");
}

// The window as a T. Null stays null (the test checks for it as before); a window of another
// class throws, and the test fails with the exception's message.
template <class T>
T* WindowAs(CGump* g) {
    if (g == nullptr) return nullptr;
    T* t = GumpCast<T>(g);
    if (t == nullptr) FailWindowAs(g, T::kKind);
    return t;
}
template <class T>
const T* WindowAs(const CGump* g) {
    if (g == nullptr) return nullptr;
    const T* t = GumpCast<T>(g);
    if (t == nullptr) FailWindowAs(g, T::kKind);
    return t;
}

}  // namespace qxtest
