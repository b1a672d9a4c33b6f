/*
 * Unpacks a stream of commands, each giving literal bytes and, in the three back-reference forms,
 * a copy from output already written. The header supplies the declared size, which bounds the
 * output. The first byte of each command selects its form, and an end command stops the loop.
 * Failure returns -1 and may leave part of the output in the destination.
 */
#include "audio/codec_backref.h"

#include <cstddef>
#include <cstring>

namespace qxcodec {
namespace {

// Reads the header: the declared size and the offset of the first command, or false.
bool ReadHeader(std::span<const uint8_t> src, size_t& size, size_t& pos) {
    if (src.size() < 2) return false;
    // Bit 0 of the first byte moves the 3-byte size field from offset 2 to 5, so commands start at
    // 5 or 8.
    pos = (src[0] & 1u) ? 5 : 2;
    if (src.size() < pos + 3) return false;
    size = (static_cast<size_t>(src[pos]) << 16) | (static_cast<size_t>(src[pos + 1]) << 8) | src[pos + 2];
    pos += 3;
    return true;
}

}  // namespace

int DecompressBackref(std::span<const uint8_t> source, std::span<uint8_t> destination, BackrefMode mode) {
    size_t size = 0;
    size_t in = 0;
    if (!ReadHeader(source, size, in)) return -1;
    // Returns before the destination is looked at, so it may be empty here.
    if (mode == BackrefMode::kSizeOnly) return static_cast<int>(size);
    if (destination.size() < size) return -1;

    size_t out = 0;
    for (;;) {
        if (in >= source.size()) return -1;  // ran out before the end command
        const uint8_t c0 = source[in];
        size_t literals = 0;
        size_t copy = 0;
        size_t distance = 0;
        size_t commandBytes = 1;
        bool last = false;
        if (c0 < 0x80) {
            commandBytes = 2;
            if (source.size() - in < commandBytes) return -1;
            const uint8_t c1 = source[in + 1];
            // Bytes 0x25 0x10 give 1 literal, then a copy of 4 from distance 1 * 256 + 16 + 1 =
            // 273.
            literals = c0 & 3u;
            copy = ((c0 >> 2) & 7u) + 3;
            distance = ((c0 >> 5) & 3u) * 256 + c1 + 1;
        } else if (c0 < 0xC0) {
            commandBytes = 3;
            if (source.size() - in < commandBytes) return -1;
            const uint8_t c1 = source[in + 1];
            const uint8_t c2 = source[in + 2];
            literals = c1 >> 6;
            copy = (c0 & 0x3Fu) + 4;
            distance = (c1 & 0x3Fu) * 256 + c2 + 1;
        } else if (c0 < 0xE0) {
            commandBytes = 4;
            if (source.size() - in < commandBytes) return -1;
            const uint8_t c1 = source[in + 1];
            const uint8_t c2 = source[in + 2];
            const uint8_t c3 = source[in + 3];
            literals = c0 & 3u;
            copy = ((c0 >> 2) & 3u) * 256 + c3 + 5;
            // Bit 4 of c0 adds 65536, so the distance reaches 131072.
            distance = (c0 & 0x10u) * 4096 + c1 * 256u + c2 + 1;
        } else if (c0 < 0xFC) {
            // Literals only, 4 to 112 in multiples of four.
            literals = ((c0 & 0x1Fu) + 1) * 4;
        } else {
            literals = c0 & 3u;
            last = true;
        }
        in += commandBytes;

        // Literals: within the source and within the declared size.
        if (literals > source.size() - in || literals > size - out) return -1;
        if (literals > 0) std::memcpy(destination.data() + out, source.data() + in, literals);
        in += literals;
        // Advancing before the copy lets its distance reach these literals.
        out += literals;

        if (copy > 0) {
            if (distance > out || copy > size - out) return -1;
            // Byte by byte: an overlapping copy repeats the bytes it has just written.
            const size_t from = out - distance;
            // With distance 1 and copy 4, the last byte is repeated four times.
            for (size_t i = 0; i < copy; ++i) destination[out + i] = destination[from + i];
            out += copy;
        }
        // Ending short of the declared size is a failure too.
        if (last) return out == size ? static_cast<int>(size) : -1;
    }
}

}  // namespace qxcodec
