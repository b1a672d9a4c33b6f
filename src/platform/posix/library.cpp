/*
 * Loads a shared library with dlopen and looks up its symbols, keeping the text of the latest
 * failure in error_. Each object owns at most one handle, which a move hands over. Opening again,
 * being assigned another object or being destroyed closes it, after which addresses from symbol()
 * must not be used.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include <utility>

namespace qxp {

SharedLibrary::~SharedLibrary() { close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedLibrary::open(const std::string& path) {
    close();
    error_.clear();
    if (path.empty()) {
        error_ = "no library name";
        return false;
    }
    // Symbols stay local so the library cannot stand in for ours.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "cannot load";
        return false;
    }
    return true;
}

void* SharedLibrary::symbol(const char* name) {
    error_.clear();
    if (!handle_ || !name) {
        error_ = "no library open";
        return nullptr;
    }
    // A null from dlsym may carry no message, so clearing an older one here keeps it from being
    // reported as this lookup's error.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* e = dlerror();
        error_ = e ? e : "no such symbol";
    }
    return address;
}

void SharedLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace qxp
