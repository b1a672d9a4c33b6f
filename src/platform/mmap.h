// Memory maps of whole files: a read-only view of an existing file, and a read/write view
// of a file of fixed size (created or grown to that size). Failures come back as the
// system's error number; nothing here reports or stops the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qxp {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole file for reading. An empty file cannot be mapped and fails with
    // EINVAL. On failure returns false and sets `error` to the system's error number.
    bool openReadOnly(const std::string& path, int& error);
    // Opens or creates the file, sizes it to `size` bytes (keeping what is there) and
    // maps it for reading and writing, shared with the file.
    bool openReadWrite(const std::string& path, size_t size, int& error);

    // Writes the whole view back to the file (read/write maps).
    void flush();
    // Gives the view's pages back to the system: the contents stay (both kinds of map are
    // shared with the file, so written pages go to the file) and pages read again come back
    // from it. For views whose pages are no longer being read.
    void dropResidentPages();
    // Unmaps and closes; nothing when not open.
    void close();

    bool isOpen() const { return base_ != nullptr; }
    uint8_t* data() const { return base_; }
    size_t size() const { return size_; }

private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    int fd_ = -1;
    bool writable_ = false;
};

}  // namespace qxp
