// The per-user single-instance lock that stands in for the window-class and named-mapping
// checks: the first copy takes it, a second copy finds it held.
#pragma once

namespace qxp {

class InstanceLock {
public:
    enum class Result {
        Acquired,       // this object holds the lock now
        HeldElsewhere,  // another copy (another process or another InstanceLock) holds it
        Failed,         // the lock file could not be made
    };

    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of `name` without waiting. A program keeps the object alive (for
    // example as a static) so the lock is released only when the process ends.
    Result acquire(const char* name);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace qxp
