/*
 * Maps a whole file into memory, either read-only or shared for writing at a size the caller sets.
 * Both openers first close what was open, and set base_, size_, fd_ and writable_ only once the
 * mapping exists, so a failure leaves the object closed with the reason in error. The other
 * methods act on those fields and do nothing while no file is mapped.
 */
#include "platform/mmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace qxp {

MappedFile::~MappedFile() { close(); }

bool MappedFile::openReadOnly(const std::string& path, int& error) {
    close();
    std::string p = NormalizeSeparators(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    // The spelling as given is tried first; the case-blind search runs only when that open fails.
    if (fd < 0) {
        std::string resolved;
        if (ResolveCaseBlind(p, resolved)) fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
        // An empty file has nothing to map.
        error = S_ISREG(st.st_mode) ? EINVAL : EISDIR;
        ::close(fd);
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        error = errno;
        ::close(fd);
        return false;
    }
    base_ = static_cast<uint8_t*>(base);
    size_ = size;
    fd_ = fd;
    writable_ = false;
    error = 0;
    return true;
}

bool MappedFile::openReadWrite(const std::string& path, size_t size, int& error) {
    close();
    if (size == 0) {
        error = EINVAL;
        return false;
    }
    int fd = ::open(NormalizeSeparators(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // Resizing happens only when the size differs: a 4096-byte file opened at 8192 keeps its bytes
    // and gains 4096 zeros, while a smaller size cuts the tail off.
    struct stat st {};
    if (::fstat(fd, &st) != 0 ||
        (static_cast<size_t>(st.st_size) != size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        error = errno;
        ::close(fd);
        return false;
    }
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        error = errno;
        ::close(fd);
        return false;
    }
    base_ = static_cast<uint8_t*>(base);
    size_ = size;
    fd_ = fd;
    writable_ = true;
    error = 0;
    return true;
}

void MappedFile::flush() {
    if (base_ && writable_) ::msync(base_, size_, MS_SYNC);
}

// The mapping is shared and file-backed, so dropped pages come back from the file at the next
// access, with earlier writes kept.
void MappedFile::dropResidentPages() {
    if (base_) ::madvise(base_, size_, MADV_DONTNEED);
}

void MappedFile::close() {
    if (base_) ::munmap(base_, size_);
    if (fd_ >= 0) ::close(fd_);
    base_ = nullptr;
    size_ = 0;
    fd_ = -1;
    writable_ = false;
}

}  // namespace qxp
