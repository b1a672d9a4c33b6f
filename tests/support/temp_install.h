// A temporary install folder for one test: created empty, removed with everything in it
// when the object goes away. QX_INSTALL points at it while it lives.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qxtest {

class TempInstall {
public:
    TempInstall();
    ~TempInstall();
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::string str() const { return root_.string(); }
    // Writes a file (relative name, "/" separated; folders are created).
    std::filesystem::path write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path root_;
    std::string previousInstall_;
    bool hadPreviousInstall_ = false;
};

}  // namespace qxtest
