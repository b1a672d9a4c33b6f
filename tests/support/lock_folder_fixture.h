// Points the per-user lock folder at a fresh private temporary folder for one test, so
// tests running side by side never see each other's locks.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <stdlib.h>

namespace qxtest {

class PrivateLockFolder {
public:
    PrivateLockFolder() {
        if (const char* old = std::getenv("QX_LOCK_DIR")) previous_ = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-locks-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
        setenv("QX_LOCK_DIR", path_.c_str(), 1);
    }
    ~PrivateLockFolder() {
        if (previous_)
            setenv("QX_LOCK_DIR", previous_->c_str(), 1);
        else
            unsetenv("QX_LOCK_DIR");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PrivateLockFolder(const PrivateLockFolder&) = delete;
    PrivateLockFolder& operator=(const PrivateLockFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::optional<std::string> previous_;
};

}  // namespace qxtest
