// Makes a file that is there but cannot be read, as one left readable by another user only.
// Taking the read permission away is not enough when the tests run as root (root reads any
// file), so while the guard lives the calling thread also sets aside its right to ignore file
// permissions; the guard gives it back and the file its mode.
#pragma once
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qxtest {

class UnreadableFile {
public:
    explicit UnreadableFile(const std::filesystem::path& path) : path_(path) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
        ::chmod(path_.c_str(), 0);
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~UnreadableFile() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
        ::chmod(path_.c_str(), mode_);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    std::filesystem::path path_;
    mode_t mode_ = 0644;
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

}  // namespace qxtest
