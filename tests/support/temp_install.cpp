/*
 * Gives a test an install folder of its own under the system's temporary directory, with
 * QX_INSTALL pointing at it from construction to destruction. The variable belongs to the whole
 * process, so overlapping objects must be destroyed in the reverse order of their creation for the
 * old value to return.
 */
#include "support/temp_install.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qxtest {

TempInstall::TempInstall() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    if (const char* prev = std::getenv("QX_INSTALL")) {
        hadPreviousInstall_ = true;
        previousInstall_ = prev;
    }
    setenv("QX_INSTALL", root_.c_str(), 1);
}

TempInstall::~TempInstall() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    if (hadPreviousInstall_)
        setenv("QX_INSTALL", previousInstall_.c_str(), 1);
    else
        unsetenv("QX_INSTALL");
}

std::filesystem::path TempInstall::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    auto p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::filesystem::path TempInstall::write(const std::string& relative, const std::string& text) const {
    return write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace qxtest
