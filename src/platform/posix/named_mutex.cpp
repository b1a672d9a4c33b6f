#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qxp {

namespace {

// Open-file-description locks: they belong to one open() of the file, so two holders in
// the same process conflict like two processes do, a read lock can be turned into a write
// lock and back atomically, and closing the descriptor (or ending the process) drops them.
bool SetLock(int fd, short type) {
    struct flock lock;
    std::memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool WaitLock(int fd, short type) {
    struct flock lock;
    std::memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool IsOwnPrivateFolder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0022) == 0;
}

// The folder when it is (or, with `make`, can be made) a private one of our own, else empty.
std::string UseFolder(const std::string& path, bool make) {
    if (path.empty() || path[0] != '/') return {};
    if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsOwnPrivateFolder(path) ? path : std::string();
}

// Picks the lock folder as LockFolder() describes. Without `make`, a folder that is missing
// is passed over as one that cannot be made: nothing was ever locked in it, and a look for
// a lock (asked often) then costs no mkdir.
std::string FindFolder(bool make) {
    if (const char* dir = std::getenv("QX_LOCK_DIR"); dir && *dir) return UseFolder(dir, make);
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
        std::string path = UseFolder(std::string(run) + "/qx", make);
        if (!path.empty()) return path;
    }
    return UseFolder("/tmp/qx-" + std::to_string(getuid()), make);
}

std::string FilePathIn(const std::string& folder, const char* name, const char* suffix) {
    if (folder.empty() || !name) return {};
    std::string file;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            file += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02x", c);
            file += escaped;
        }
    }
    if (file.empty()) return {};
    return folder + "/" + file + (suffix ? suffix : "");
}

// Only a creator makes the folder; opening an existing lock file needs it to be there.
int OpenLockFile(const char* name, int flags) {
    const std::string path = FilePathIn(FindFolder((flags & O_CREAT) != 0), name, ".mutex");
    if (path.empty()) return -1;
    return open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string LockFolder() { return FindFolder(true); }

std::string LockFilePath(const char* name, const char* suffix) { return FilePathIn(LockFolder(), name, suffix); }

NamedMutex::CreateResult NamedMutex::create(const char* name) {
    close();
    const int fd = OpenLockFile(name, O_CREAT);
    if (fd < 0) return CreateResult::Failed;
    // Nobody else holds it when a write lock can be had; every holder then keeps a read
    // lock, so the next creator finds the name taken.
    CreateResult result = CreateResult::AlreadyExists;
    if (SetLock(fd, F_WRLCK)) result = CreateResult::Created;
    if (!(result == CreateResult::Created ? SetLock(fd, F_RDLCK) : WaitLock(fd, F_RDLCK))) {
        ::close(fd);
        return CreateResult::Failed;
    }
    fd_ = fd;
    return result;
}

void NamedMutex::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool NamedMutex::exists(const char* name) {
    const int fd = OpenLockFile(name, 0);
    if (fd < 0) return false;  // never created
    const bool free = SetLock(fd, F_WRLCK);
    ::close(fd);
    return !free;
}

}  // namespace qxp
