// Named mutexes shared between the processes of one user, tested by opening them: the
// first process creates one, later processes find it held. The stand-in is a lock file in
// the user's private lock folder (see LockFolder); a process's hold ends with the process.
#pragma once
#include <string>

namespace qxp {

class NamedMutex {
public:
    enum class CreateResult {
        Created,        // nobody else held the name
        AlreadyExists,  // another holder (another process, or another NamedMutex) has it
        Failed,         // the lock file could not be made
    };

    NamedMutex() = default;
    ~NamedMutex() { close(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex or joins it; in both cases this object holds it until close().
    CreateResult create(const char* name);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // True when some holder has the named mutex now (the test made by opening it).
    static bool exists(const char* name);

private:
    int fd_ = -1;
};

// The per-user folder of lock files: $QX_LOCK_DIR when set, else "qx" under
// $XDG_RUNTIME_DIR, else /tmp/qx-<uid>. Created private (0700) when missing; empty when it
// cannot be made or is not a folder of our own.
std::string LockFolder();

// The lock file's path for a name: characters other than letters, digits, '-' and '_'
// are written as "%xx", so every name stays inside the folder. Empty when no folder.
std::string LockFilePath(const char* name, const char* suffix);

}  // namespace qxp
