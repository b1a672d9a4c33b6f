// Loading a shared library at run time (the optional automation library).
#pragma once
#include <string>

namespace qxp {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads the library at `path` (a name without a slash is searched the system's way).
    // Closes a library already open first. False, with lastError() set, when it cannot load.
    bool open(const std::string& path);
    // The address of an exported symbol; null (with lastError() set) when there is none.
    void* symbol(const char* name);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    const std::string& lastError() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace qxp
