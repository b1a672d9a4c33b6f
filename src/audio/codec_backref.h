// The byte-oriented back-reference decompressor of the codec routines library.
//
// A stream is a 16-bit type word (when bit 0 of its first byte is set, three more bytes follow
// and are skipped), the decompressed size as a 24-bit big-endian number, then commands. Each
// command copies a few literal bytes from the stream and then, for the first three kinds, a
// run of bytes from earlier in the output:
//
//   c0 0x00-0x7F  c0 c1       literals c0 & 3, copy ((c0 >> 2) & 7) + 3,
//                             distance ((c0 >> 5) & 3) * 256 + c1 + 1
//   c0 0x80-0xBF  c0 c1 c2    literals c1 >> 6, copy (c0 & 0x3F) + 4,
//                             distance (c1 & 0x3F) * 256 + c2 + 1
//   c0 0xC0-0xDF  c0..c3      literals c0 & 3, copy ((c0 >> 2) & 3) * 256 + c3 + 5,
//                             distance (c0 & 0x10) * 4096 + c1 * 256 + c2 + 1
//   c0 0xE0-0xFB  c0          literals ((c0 & 0x1F) + 1) * 4
//   c0 0xFC-0xFF  c0          literals c0 & 3, and the stream ends
//
// Copies go byte by byte, so a distance shorter than the length repeats bytes.
#pragma once
#include <cstdint>
#include <span>

namespace qxcodec {

enum class BackrefMode {
    kDecode,    // decompress into the destination
    kSizeOnly,  // only read the size from the header
};

// The decompressed size, or -1 when the stream is malformed: a header cut short, a command or
// its literals running past the end of the source, a back-reference before the start of the
// output, output past the declared size or the destination, or a stream that ends (or runs
// out) before it has produced exactly the declared size. In kSizeOnly mode only the header is
// read and `destination` may be empty. On failure the destination may hold a partial result.
int DecompressBackref(std::span<const uint8_t> source, std::span<uint8_t> destination, BackrefMode mode);

}  // namespace qxcodec
