// One node of an encoded value tree: what the server's encoded command carries, and what the
// automation's events pass on as a value list.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/xdr_buffer.h"

struct CEncodedValue {
    enum Kind : int32_t { kInteger = 0, kBytes = 1, kList = 3 };
    int32_t kind = kInteger;
    // The integer's 4 bytes in host order, the raw bytes, or a text as UTF-8.
    CXDRBuffer value;
    std::vector<CEncodedValue> children;  // kList only

    // The integer; 0 when the node is not a 4-byte integer.
    uint32_t AsInteger() const {
        uint32_t v = 0;
        if (kind == kInteger && value.GetLength() == 4) std::memcpy(&v, value.GetData(), 4);
        return v;
    }
    // The value's bytes.
    std::vector<uint8_t> Bytes() const { return {value.GetData(), value.GetData() + value.GetLength()}; }
};
