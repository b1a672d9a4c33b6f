// Builds an index file and its data file together: the index holds one 12-byte record per
// entry {i32 offset, i32 length, i32 extra}, little-endian; an absent entry has offset -1
// and length -1. Every data-file family that is indexed this way writes through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

class IdxMulWriter {
public:
    // Makes room for `count` entries, all absent.
    explicit IdxMulWriter(uint32_t count = 0);

    // Sets entry `index` (growing the table when needed) to the given bytes.
    void set(uint32_t index, const std::vector<uint8_t>& bytes, int32_t extra = 0);
    // Marks an entry absent.
    void clear(uint32_t index);

    uint32_t count() const { return static_cast<uint32_t>(index_.size()); }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t> indexBytes() const;

    // Writes both files; returns false (and prints why) on failure.
    bool write(const std::string& idxPath, const std::string& mulPath) const;

private:
    struct Entry {
        int32_t offset = -1;
        int32_t length = -1;
        int32_t extra = 0;
    };
    std::vector<Entry> index_;
    std::vector<uint8_t> data_;
};

// Little helpers shared by the writers.
void PutU8(std::vector<uint8_t>& out, uint8_t v);
void PutU16(std::vector<uint8_t>& out, uint16_t v);  // little-endian
void PutU32(std::vector<uint8_t>& out, uint32_t v);  // little-endian
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mkdata
