#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

bool IsOwnPrivateFolder(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0022) == 0;
}

// A path built in place: looking for a lock, asked often, costs no allocation. Too long a
// path is no path, as the system would refuse it.
class PathBuffer {
public:
    PathBuffer() { text_[0] = 0; }
    void Clear() {
        size_ = 0;
        overflow_ = false;
        text_[0] = 0;
    }
    void Add(char c) {
        if (size_ + 1 >= sizeof text_) {
            overflow_ = true;
            return;
        }
        text_[size_++] = c;
        text_[size_] = 0;
    }
    void Add(const char* s) {
        while (*s) Add(*s++);
    }
    bool Ok() const { return size_ > 0 && !overflow_; }
    const char* Text() const { return text_; }

private:
    char text_[PATH_MAX];
    size_t size_ = 0;
    bool overflow_ = false;
};

// The folder in `path` when it is (or, with `make`, can be made) a private one of our own.
bool UseFolder(const PathBuffer& path, bool make) {
    if (!path.Ok() || path.Text()[0] != '/') return false;
    if (make && mkdir(path.Text(), 0700) != 0 && errno != EEXIST) return false;
    return IsOwnPrivateFolder(path.Text());
}

// Picks the lock folder as LockFolder() describes. Without `make`, a folder that is missing
// is passed over as one that cannot be made: nothing was ever locked in it, and a look for
// a lock (asked often) then costs no mkdir.
bool FindFolder(bool make, PathBuffer& path) {
    path.Clear();
    if (const char* dir = std::getenv("QX_LOCK_DIR"); dir && *dir) {
        path.Add(dir);
        return UseFolder(path, make);
    }
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
        path.Add(run);
        path.Add("/qx");
        if (UseFolder(path, make)) return true;
        path.Clear();
    }
    char uid[32];
    std::snprintf(uid, sizeof uid, "%lu", static_cast<unsigned long>(getuid()));
    path.Add("/tmp/qx-");
    path.Add(uid);
    return UseFolder(path, make);
}

// Adds "/", the name's file name and the suffix to the folder in `path`.
bool AddFileName(PathBuffer& path, const char* name, const char* suffix) {
    if (!name || !*name) return false;
    path.Add('/');
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            path.Add(static_cast<char>(c));
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02x", c);
            path.Add(escaped);
        }
    }
    if (suffix) path.Add(suffix);
    return path.Ok();
}

// Only a creator makes the folder; opening an existing lock file needs it to be there.
int OpenLockFile(const char* name, int flags) {
    PathBuffer path;
    if (!FindFolder((flags & O_CREAT) != 0, path) || !AddFileName(path, name, ".mutex")) return -1;
    return open(path.Text(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string LockFolder() {
    PathBuffer path;
    return FindFolder(true, path) ? std::string(path.Text()) : std::string();
}

std::string LockFilePath(const char* name, const char* suffix) {
    PathBuffer path;
    if (!FindFolder(true, path) || !AddFileName(path, name, suffix)) return {};
    return path.Text();
}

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
