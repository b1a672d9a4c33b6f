// Memory-mapped files. CMMF maps a whole existing file for reading; CMMF_Wr maps a file of
// fixed size for reading and writing (the data cache's disk cache file). Every large data
// file is read in place through one of these.
#pragma once
#include <cstdint>

#include "platform/mmap.h"

class CMMF {
public:
    // A null name is fatal.
    explicit CMMF(const char* name);
    ~CMMF();
    CMMF(const CMMF&) = delete;
    CMMF& operator=(const CMMF&) = delete;

    // Maps the file; returns the base or null. A missing or empty file fails (an empty
    // file cannot be mapped). With showErrors the failure is reported with the text
    // "Failed to open mmf %s: Error %d." (title "MMF Error").
    const uint8_t* Open(bool showErrors);
    // Copies `count` bytes from base + offset; returns the count copied, 0 when the range
    // does not lie wholly inside the mapped file (nothing is copied then).
    int32_t read(int64_t offset, int32_t count, void* destination) const;
    void Close();

    const uint8_t* base() const { return map_.isOpen() ? map_.data() : nullptr; }
    // Lets the system take back the pages read so far; they are read from the file again
    // when next touched.
    void dropResidentPages() { map_.dropResidentPages(); }
    // Bytes mapped (0 when not mapped).
    int64_t size() const { return static_cast<int64_t>(map_.size()); }
    const char* name() const { return name_; }
    // True when [offset, offset + length) lies inside the mapped file (64-bit arithmetic).
    bool contains(int64_t offset, int64_t length) const;

private:
    void setName(const char* newName);

    qxp::MappedFile map_;
    char* name_ = nullptr;
};

class CMMF_Wr {
public:
    // A null name is fatal.
    CMMF_Wr(const char* theName, int64_t theSize);
    // Flushes the whole view to the file when open, then unmaps.
    ~CMMF_Wr();
    CMMF_Wr(const CMMF_Wr&) = delete;
    CMMF_Wr& operator=(const CMMF_Wr&) = delete;

    // Opens or creates the file at the stored size and maps it; base or null.
    uint8_t* Open();
    void Close();

    uint8_t* base() const { return map_.isOpen() ? map_.data() : nullptr; }
    int64_t size() const { return size_; }
    // Lets the system take back the pages touched so far; what was written stays in the file.
    void dropResidentPages() { map_.dropResidentPages(); }
    const char* name() const { return name_; }

private:
    qxp::MappedFile map_;
    int64_t size_ = 0;
    char* name_ = nullptr;
};
