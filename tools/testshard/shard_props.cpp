#include "testshard/shard_props.h"

#include "mkdata/write_language.h"

namespace testshard {
namespace {

class Bytes {
public:
    explicit Bytes(uint8_t id, bool variable) : variable_(variable) {
        b_.push_back(id);
        if (variable) b_.insert(b_.end(), {0, 0});
    }
    Bytes& u8(uint32_t v) {
        b_.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // One property: number, byte length, UTF-16 little-endian text.
    Bytes& property(uint32_t cliloc, const std::u16string& text) {
        u32(cliloc).u16(uint32_t(text.size() * 2));
        for (char16_t c : text) u8(c & 0xFF).u8(c >> 8);
        return *this;
    }
    std::vector<uint8_t> done() {
        if (variable_) {
            b_[1] = uint8_t(b_.size() >> 8);
            b_[2] = uint8_t(b_.size());
        }
        return b_;
    }

private:
    std::vector<uint8_t> b_;
    bool variable_;
};

uint32_t U32(const std::vector<uint8_t>& m, size_t at) {
    return at + 4 <= m.size() ? (uint32_t(m[at]) << 24) | (uint32_t(m[at + 1]) << 16) | (uint32_t(m[at + 2]) << 8) | m[at + 3]
                              : 0;
}
uint16_t U16(const std::vector<uint8_t>& m, size_t at) {
    return at + 2 <= m.size() ? uint16_t((m[at] << 8) | m[at + 1]) : 0;
}

std::string Text(const std::vector<uint8_t>& m, size_t from) {
    std::string s;
    for (size_t i = from; i < m.size() && m[i] != 0 && s.size() < 40; ++i) s.push_back(m[i] >= 32 && m[i] < 127 ? char(m[i]) : '?');
    return s;
}

}  // namespace

std::vector<std::vector<uint8_t>> PropsShow(int32_t x, int32_t y, int32_t z) {
    std::vector<std::vector<uint8_t>> out;
    out.push_back(Bytes(0x1A, true).u32(kPropsBook).u16(kPropsBookGraphic).u16(uint32_t(x + 1)).u16(uint32_t(y + 1))
                      .u8(uint32_t(z)).done());
    out.push_back(Bytes(0xD6, true)
                      .u16(1).u32(kPropsBook).u16(0).u32(kPropsBookRevision)
                      .property(mkdata::kPropertyNameCliloc, u"spellbook")
                      .property(mkdata::kPropertyWeightCliloc, u"3")
                      .property(1061170, u"60")
                      .u32(0)
                      .done());
    Bytes content(0xBF, true);
    content.u16(0x1B).u16(1).u32(kPropsBook).u16(kPropsBookGraphic).u16(1);
    for (uint8_t b : kPropsBookBits) content.u8(b);
    out.push_back(content.done());
    return out;
}

std::string PropsNote(const std::vector<uint8_t>& msg) {
    if (msg.empty()) return "";
    switch (msg[0]) {
    case 0x12: {
        if (msg.size() < 4) return "";
        const std::string text = Text(msg, 4);
        if (msg[3] == 0x56) return "cast spell " + text;
        if (msg[3] == 0x27) return "cast spell " + text.substr(0, text.find(' ')) + " from book " +
                                   (text.find(' ') == std::string::npos ? "?" : text.substr(text.find(' ') + 1));
        if (msg[3] == 0x43) return "open spellbook " + text;
        return "text command " + std::to_string(msg[3]) + " '" + text + "'";
    }
    case 0xD7:
        return "encoded command " + std::to_string(U16(msg, 7)) + " for " + std::to_string(U32(msg, 3));
    case 0xBF:
        if (U16(msg, 3) == 0x10) return "properties of " + std::to_string(U32(msg, 5));
        if (U16(msg, 3) == 0x1C) {
            if (U16(msg, 5) == 1) return "cast spell " + std::to_string(U16(msg, 11)) + " from book " + std::to_string(U32(msg, 7));
            return "cast spell " + std::to_string(U16(msg, 7));
        }
        return "";
    default:
        return "";
    }
}

}  // namespace testshard
