/*
 * Chooses where the local Unix socket lives, listens there for processes of the same effective
 * user, and gives the connecting end its descriptor. A path from SocketPath goes to Open, which
 * checks the folder, clears away a dead socket, then binds, restricts the file's mode and listens.
 * Accept hands out connections one at a time after checking the peer's user. The listener keeps
 * the descriptor, path, device and inode together, so that Close removes just the file it made.
 * Failures other than Accept's are reported through an error string.
 */
#include "hiveserver/hive_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace hivesock {

namespace {

// Reads errno when called, so callers build the message before close(), which may overwrite it.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool FillAddress(const std::string& path, sockaddr_un& address, std::string& error) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Equality is refused too, because one byte must stay for the terminating zero that memset
    // left: with Linux's 108-byte sun_path, the longest path is 107 bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path is empty or too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A folder only its owner, this user, can read or write: not a link, no group or other bits.
bool PrivateFolder(const std::string& folder, bool followLink) {
    struct stat st {};
    if ((followLink ? stat(folder.c_str(), &st) : lstat(folder.c_str(), &st)) != 0) return false;
    // Mode 0700 passes; 0750 fails, since 0750 & 077 leaves 050.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The socket's folder must keep others from replacing the socket file between its creation
// and the change of its mode: it is the user's own and closed to others' writing, or it is
// sticky (as /tmp is), where only the file's owner may rename or remove it.
bool SafeParent(const std::string& path, std::string& error) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the socket's folder does not exist: " + parent;
        return false;
    }
    // Root's folders count as well, and only write bits matter here: 0755 passes, 0775 leaves 020
    // and needs the sticky bit.
    const bool ownClosed = (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & 022) == 0;
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    if (!ownClosed && !sticky) {
        error = "the socket's folder is open to other users: " + parent;
        return false;
    }
    return true;
}

// True when a listener answers on the socket at `path`.
bool Alive(const std::string& path) {
    std::string ignored;
    const int fd = Connect(path, ignored);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

// Tries the configured path, then the runtime folder, then a per-user folder in /tmp. A relative
// configured path is an error, while an unsuitable runtime folder just falls through to the next
// choice. An empty result means failure, with the reason in `error`.
std::string SocketPath(std::string& error) {
    if (const char* configured = std::getenv(kPathVariable); configured != nullptr && *configured != '\0') {
        if (configured[0] != '/') {
            error = std::string(kPathVariable) + " must name an absolute path";
            return {};
        }
        return configured;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' && PrivateFolder(runtime, true))
        return std::string(runtime) + "/qx-hive.sock";
    const std::string folder = "/tmp/qx-hive-" + std::to_string(geteuid());
    // An existing folder is accepted here because the check below decides on it; that check uses
    // lstat, so a link standing at this name is refused.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Errno(("cannot make " + folder).c_str());
        return {};
    }
    if (!PrivateFolder(folder, false)) {
        error = folder + " is not a private folder of this user";
        return {};
    }
    return folder + "/hive.sock";
}

Listener::~Listener() { Close(); }

bool Listener::Open(const std::string& path, std::string& error) {
    Close();
    sockaddr_un address{};
    if (!FillAddress(path, address, error) || !SafeParent(path, error)) return false;

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        // lstat does not follow links, so a symbolic link to a socket is refused as well.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
            error = "refusing to replace " + path + ": it is not a socket of this user";
            return false;
        }
        if (Alive(path)) {
            error = "another automation server is listening on " + path;
            return false;
        }
        // A socket left by a client that ended without closing it.
        if (unlink(path.c_str()) != 0) {
            error = Errno(("cannot remove the dead socket " + path).c_str());
            return false;
        }
    } else if (errno != ENOENT) {
        error = Errno(("cannot look at " + path).c_str());
        return false;
    }

    // Non-blocking, so that Accept returns at once when nobody is waiting.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Errno("socket");
        return false;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = Errno(("cannot bind " + path).c_str());
        close(fd);
        return false;
    }
    // Nobody can connect before listen(), so closing the file to others here leaves no window.
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid() ||
        chmod(path.c_str(), 0600) != 0) {
        error = Errno(("cannot close the socket file to others: " + path).c_str());
        close(fd);
        return false;
    }
    if (listen(fd, 8) != 0) {
        error = Errno("listen");
        unlink(path.c_str());
        close(fd);
        return false;
    }
    // Members are set only after every step has succeeded, so a failed Open leaves the listener
    // closed.
    fd_ = fd;
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

// A peer of another user is closed and the next one tried, so -1 means that accept4 gave nothing
// or the listener is closed, not that a peer was refused.
int Listener::Accept() {
    while (fd_ >= 0) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return -1;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid()) return fd;
        close(fd);
    }
    return -1;
}

void Listener::Close() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    struct stat st {};
    // Another process may have put its own socket at this path since; comparing device and inode
    // keeps that one in place.
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) unlink(path_.c_str());
    path_.clear();
}

// The descriptor returned is a blocking one, and the caller must close it.
int Connect(const std::string& path, std::string& error) {
    sockaddr_un address{};
    if (!FillAddress(path, address, error)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Errno("socket");
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = Errno(("cannot connect to " + path).c_str());
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace hivesock
