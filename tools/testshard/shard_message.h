// ShardMessage: one server message in wire form, built field by field in network order. A
// variable-length id gets its two length bytes after the id, filled in by done().
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/message_length_table.h"

namespace testshard {

class ShardMessage {
public:
    explicit ShardMessage(uint8_t id) : variable_(IsVariableLengthId(id)) {
        b_.push_back(id);
        if (variable_) b_.resize(3, 0);
    }
    ShardMessage& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ShardMessage& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    ShardMessage& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // A fixed field of `width` bytes, cut or padded with zeros.
    ShardMessage& text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // The characters alone, and zero-terminated.
    ShardMessage& chars(const std::string& s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    ShardMessage& cstr(const std::string& s) { return chars(s).u8(0); }
    // UTF-16: big-endian or little-endian, alone or terminated.
    ShardMessage& wideChars(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        return *this;
    }
    ShardMessage& wideBE(const std::u16string& s) { return wideChars(s).u16(0); }
    ShardMessage& wideLEChars(const std::u16string& s) {
        for (char16_t c : s) u8(c & 0xFF).u8(c >> 8);
        return *this;
    }
    ShardMessage& wideLE(const std::u16string& s) { return wideLEChars(s).u8(0).u8(0); }
    // One entry of a property list (0xD6): number, byte length, UTF-16 little-endian text.
    ShardMessage& property(uint32_t cliloc, const std::u16string& text) {
        return u32(cliloc).u16(static_cast<uint32_t>(text.size() * 2)).wideLEChars(text);
    }
    std::vector<uint8_t> done() const {
        std::vector<uint8_t> out = b_;
        if (variable_) {
            out[1] = static_cast<uint8_t>(out.size() >> 8);
            out[2] = static_cast<uint8_t>(out.size());
        }
        return out;
    }

private:
    std::vector<uint8_t> b_;
    bool variable_;
};

// Big-endian fields of a client message; 0 where the message is too short.
inline uint32_t FieldU32(const std::vector<uint8_t>& msg, size_t at) {
    if (at + 4 > msg.size()) return 0;
    return (uint32_t{msg[at]} << 24) | (uint32_t{msg[at + 1]} << 16) | (uint32_t{msg[at + 2]} << 8) | msg[at + 3];
}
inline uint16_t FieldU16(const std::vector<uint8_t>& msg, size_t at) {
    if (at + 2 > msg.size()) return 0;
    return static_cast<uint16_t>((msg[at] << 8) | msg[at + 1]);
}

}  // namespace testshard
