// The automation library's local socket: a Unix domain stream socket that only the user who
// runs the client can open.
#pragma once

#include <sys/types.h>

#include <string>

namespace hivesock {

// The environment variable that names the socket's path (absolute).
constexpr const char* kPathVariable = "QX_HIVE_SOCKET";

// The path the library listens on: $QX_HIVE_SOCKET; else "qx-hive.sock" in $XDG_RUNTIME_DIR when
// that folder is the user's own and private; else "hive.sock" in /tmp/qx-hive-<uid>, a folder
// made 0700 for it (an existing one must be a real folder of the user's, closed to others).
// Empty, with `error` set, when no safe place exists.
std::string SocketPath(std::string& error);

// Listens on one path. The socket file is closed to everyone but its owner before anyone can
// connect; an existing path is taken over only when it is a dead socket of the same user, never
// followed or replaced when it is anything else, and never when another listener is alive on it.
class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Open(const std::string& path, std::string& error);
    // A new non-blocking connection from a process of the same user, or -1 when none waits.
    // Connections of other users are closed at once.
    int Accept();
    // Closes the socket and removes its file, if the file is still the one this listener made.
    void Close();
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// A blocking connection to the socket at `path` (the tools' side); -1 with `error` set.
int Connect(const std::string& path, std::string& error);

}  // namespace hivesock
