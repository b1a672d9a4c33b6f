/*
 * Appends client message fields to a PacketBuffer and reads server fields from raw message memory.
 * PacketBegin comes first and sets the header form; the other writers then append in call order.
 * The positional readers check the message end before they touch a byte and advance pos only on
 * success, while PacketPayload hands the same payload to a ByteReader. Both ways take the end from
 * GetPacketLength, so the message must be whole.
 */
#include "net/packet_buffer.h"

#include <algorithm>

void PacketBegin(PacketBuffer& msg, uint8_t id) { msg.begin(id, IsVariableLengthId(id)); }

// Only the low 8 bits are written: 0x1FF goes out as 0xFF. The word writer likewise keeps 16 bits.
void PacketWriteByte(PacketBuffer& msg, uint32_t value) {
    uint8_t b = static_cast<uint8_t>(value);
    msg.append(&b, 1);
}

void PacketWriteWord(PacketBuffer& msg, uint32_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    msg.append(b, 2);
}

void PacketWriteDword(PacketBuffer& msg, uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    msg.append(b, 4);
}

void PacketWriteBytes(PacketBuffer& msg, const void* bytes, size_t n) {
    // An empty view may have a null data pointer; this keeps it from reaching append.
    if (n == 0) return;
    msg.append(bytes, n);
}

void PacketWriteUnicode(PacketBuffer& msg, const char16_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Low byte first: 0x0041 becomes 41 00, where PacketWriteUnicodeBE gives 00 41.
        uint8_t b[2] = {static_cast<uint8_t>(text[i]), static_cast<uint8_t>(text[i] >> 8)};
        msg.append(b, 2);
    }
}

void PacketWriteUnicodeBE(PacketBuffer& msg, const char16_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) PacketWriteWord(msg, text[i]);
}

// len never exceeds width, so the padding count can't wrap. "Hi" in a field of 5 gives two text
// bytes and three zeros.
void PacketWriteFixedText(PacketBuffer& msg, std::string_view text, size_t width) {
    size_t len = 0;
    while (len < text.size() && len < width && text[len] != '\0') ++len;
    PacketWriteBytes(msg, text.data(), len);
    PacketWriteZeros(msg, width - len);
}

void PacketWriteZeros(PacketBuffer& msg, size_t width) {
    static const uint8_t kZeros[64] = {};
    while (width > 0) {
        // Blocks of at most 64 bytes: a width of 100 goes out as 64 and 36.
        size_t n = std::min(width, sizeof kZeros);
        msg.append(kZeros, n);
        width -= n;
    }
}

namespace {

// Offset of payload position `pos` and whether `width` bytes from there lie in the message.
bool Fits(const uint8_t* msg, uint32_t pos, uint32_t width, uint32_t& offset) {
    const uint32_t total = GetPacketLength(msg);
    // Summed in 64 bits so that a huge pos can't wrap to a small offset. With total 10, header 3
    // and pos 5, a width of 2 fits exactly and 3 fails. The offset is set only on success.
    const uint64_t o = uint64_t{PacketHeaderSize(msg[0])} + pos;
    if (o + width > total) return false;
    offset = static_cast<uint32_t>(o);
    return true;
}

}  // namespace

bool PacketReadByte(const uint8_t* msg, uint32_t& pos, uint8_t& out) {
    uint32_t o;
    if (!Fits(msg, pos, 1, o)) {
        out = 0;
        return false;
    }
    out = msg[o];
    pos += 1;
    return true;
}

bool PacketReadWord(const uint8_t* msg, uint32_t& pos, uint16_t& out) {
    uint32_t o;
    if (!Fits(msg, pos, 2, o)) {
        out = 0;
        return false;
    }
    out = static_cast<uint16_t>((msg[o] << 8) | msg[o + 1]);
    pos += 2;
    return true;
}

bool PacketReadDword(const uint8_t* msg, uint32_t& pos, uint32_t& out) {
    uint32_t o;
    if (!Fits(msg, pos, 4, o)) {
        out = 0;
        return false;
    }
    out = (uint32_t{msg[o]} << 24) | (uint32_t{msg[o + 1]} << 16) | (uint32_t{msg[o + 2]} << 8) | msg[o + 3];
    pos += 4;
    return true;
}

// The pointer aims into the message, with no copy, and lives as long as it does. For n = 0 the
// result is 0 even on success; only a non-null out tells the two apart.
uint32_t PacketReadBytes(const uint8_t* msg, uint32_t& pos, const uint8_t*& out, uint32_t n) {
    uint32_t o;
    if (!Fits(msg, pos, n, o)) {
        out = nullptr;
        return 0;
    }
    out = msg + o;
    pos += n;
    return n;
}

bool PacketFindString(const uint8_t* msg, uint32_t& pos, const char*& out) {
    const uint32_t total = GetPacketLength(msg);
    const uint64_t o = uint64_t{PacketHeaderSize(msg[0])} + pos;
    out = nullptr;
    // Also keeps total - o below from wrapping.
    if (o >= total) return false;
    const void* z = std::memchr(msg + o, 0, total - o);
    if (!z) return false;
    out = reinterpret_cast<const char*>(msg + o);
    // Moves past the terminator too: "AB" at pos 4 leaves pos at 7, and an empty text moves it by
    // 1.
    pos += static_cast<uint32_t>(static_cast<const uint8_t*>(z) - (msg + o)) + 1;
    return true;
}

bool PacketReadString(const uint8_t* msg, uint32_t& pos, const char*& out) { return PacketFindString(msg, pos, out); }

ByteReader PacketPayload(const uint8_t* msg) {
    const uint32_t total = GetPacketLength(msg);
    const uint32_t header = PacketHeaderSize(msg[0]);
    // A length word of 2 under a 3-byte header would make the subtraction wrap to a huge size. The
    // failed reader makes the caller's ok() false instead.
    if (total < header) {
        ByteReader bad;
        bad.fail();
        return bad;
    }
    return ByteReader(msg + header, total - header);
}
