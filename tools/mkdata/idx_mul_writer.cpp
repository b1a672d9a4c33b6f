/*
 * Gathers records in memory, then writes them out as an index and a data file. Each set call
 * appends to one data buffer and notes the position in the index table, so nothing reaches disk
 * before write. The byte helpers fix the order of bytes whatever the host's own.
 */
#include "mkdata/idx_mul_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace mkdata {

IdxMulWriter::IdxMulWriter(uint32_t count) : index_(count) {}

void IdxMulWriter::set(uint32_t index, const std::vector<uint8_t>& bytes, int32_t extra) {
    if (index >= index_.size()) index_.resize(index + 1);
    Entry& e = index_[index];
    // Taken before the insert, so it is where the new bytes start: two 3-byte records get offsets
    // 0 and 3. Setting an index again leaves its old bytes in data_, unreferenced.
    e.offset = static_cast<int32_t>(data_.size());
    e.length = static_cast<int32_t>(bytes.size());
    e.extra = extra;
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void IdxMulWriter::clear(uint32_t index) {
    // The bytes stay in data_, as removing them would shift the offsets of later records.
    if (index < index_.size()) index_[index] = Entry{};
}

std::vector<uint8_t> IdxMulWriter::indexBytes() const {
    std::vector<uint8_t> out;
    out.reserve(index_.size() * 12);
    for (const Entry& e : index_) {
        PutU32(out, static_cast<uint32_t>(e.offset));
        PutU32(out, static_cast<uint32_t>(e.length));
        PutU32(out, static_cast<uint32_t>(e.extra));
    }
    return out;
}

bool IdxMulWriter::write(const std::string& idxPath, const std::string& mulPath) const {
    // If the index fails, the data file is not attempted.
    return WriteFile(idxPath, indexBytes()) && WriteFile(mulPath, data_);
}

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // With ec a failure does not throw; the open below then fails and reports it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "mkdata: cannot write '%s'\n", path.c_str());
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace mkdata
