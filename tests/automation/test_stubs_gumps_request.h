// Requests to the operation table as the automation server sends them, and their replies read
// back word by word (shared by the gump and session stub tests).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "automation/hive_stub.h"
#include "automation/hive_table.h"
#include "core/xdr_buffer.h"

namespace stubtest {

// One request: mode, L (mode 2 only), target, then arguments added in order.
class Request {
public:
    explicit Request(uint32_t target, int32_t mode = kHiveModeWord, int32_t length = 0) {
        buffer_.PushInt(mode);
        if (mode == kHiveModeBytes) buffer_.PushInt(length);
        buffer_.PushInt(static_cast<int32_t>(target));
    }
    Request& Int(int32_t value) {
        buffer_.PushInt(kHiveArgInteger).PushInt(value);
        return *this;
    }
    Request& Handle(uint32_t handle) { return Int(static_cast<int32_t>(handle)); }
    Request& Text(const char* text) {
        buffer_.PushInt(kHiveArgText).PushString(text);
        return *this;
    }
    // Raw bytes of a value (kind 2), padded as the typed values read them.
    Request& Raw(const void* bytes, uint32_t count) {
        buffer_.PushInt(kHiveArgBytes);
        buffer_.Append(bytes, count);
        static const uint8_t zeros[4] = {};
        if (count % 4) buffer_.Append(zeros, 4 - count % 4);
        return *this;
    }

    // Runs the entry's stub on the request and returns the reply.
    std::vector<uint8_t> Serve(int32_t entry) {
        HiveStubTable()[entry].stub(&buffer_);
        return std::vector<uint8_t>(buffer_.GetData(), buffer_.GetData() + buffer_.GetLength());
    }

private:
    CXDRBuffer buffer_;
};

inline uint32_t WordAt(const std::vector<uint8_t>& reply, size_t word) {
    const size_t at = word * 4;
    if (at + 4 > reply.size()) {
        ADD_FAILURE() << "the reply has no word " << word;
        return 0xDEADBEEF;
    }
    return uint32_t(reply[at]) << 24 | uint32_t(reply[at + 1]) << 16 | uint32_t(reply[at + 2]) << 8 | reply[at + 3];
}

inline std::vector<uint32_t> Words(const std::vector<uint8_t>& reply) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= reply.size(); i += 4) out.push_back(WordAt(reply, i / 4));
    return out;
}

inline const std::vector<uint32_t> kRefused = {1, 1, 1};
inline const std::vector<uint32_t> kDone = {1, 1, 0};

// A mode-0 result: checks the reply shape 1, 1, 0, 0, value and gives the value.
inline uint32_t WordResult(const std::vector<uint8_t>& reply) {
    const std::vector<uint32_t> w = Words(reply);
    if (w.size() != 5 || w[0] != 1 || w[1] != 1 || w[2] != 0 || w[3] != 0) {
        ADD_FAILURE() << "not a word result: " << ::testing::PrintToString(w);
        return 0xDEADBEEF;
    }
    return w[4];
}

// A mode-1 result: the text after 1, 1, 0, 1 (empty for the null text, with *isNull set).
inline std::string TextResult(const std::vector<uint8_t>& reply, bool* isNull = nullptr) {
    const std::vector<uint32_t> w = Words(reply);
    if (w.size() < 5 || w[0] != 1 || w[1] != 1 || w[2] != 0 || w[3] != 1) {
        ADD_FAILURE() << "not a text result: " << ::testing::PrintToString(w);
        return {};
    }
    if (isNull) *isNull = w[4] == 0xFFFFFFFFu;
    if (w[4] == 0xFFFFFFFFu) return {};
    const size_t n = w[4];
    EXPECT_EQ(reply.size(), 20 + (n + 3) / 4 * 4);
    if (reply.size() < 20 + n) return {};
    return std::string(reinterpret_cast<const char*>(reply.data()) + 20, n);
}

// Shorthands for requests with integer arguments only.
template <class... Ints>
std::vector<uint8_t> Call(int32_t entry, uint32_t target, Ints... args) {
    Request r(target);
    (r.Int(static_cast<int32_t>(args)), ...);
    return r.Serve(entry);
}
template <class... Ints>
uint32_t Word(int32_t entry, uint32_t target, Ints... args) {
    return WordResult(Call(entry, target, args...));
}

}  // namespace stubtest
