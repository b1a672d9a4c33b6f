// Decompression of game-phase server data: every server message is coded as a run of
// prefix codes (most significant bit first) ended by the end-of-message code, after which the
// rest of that byte is filler.
#pragma once
#include <cstddef>
#include <cstdint>

struct HuffmanCode {
    uint32_t bitCount;  // 2 to 11
    uint32_t code;      // the low `bitCount` bits, sent most significant first
};

inline constexpr int kHuffmanSymbolCount = 257;
inline constexpr int kHuffmanEndOfMessage = 256;

// The code of each symbol: 0-255 the byte values, 256 the end of a message.
extern const HuffmanCode kHuffmanCodes[kHuffmanSymbolCount];

// Builds the shared decoding tree and its byte-step table once; later calls do nothing.
void BuildHuffmanTree();

struct HuffmanDecodeResult {
    size_t produced = 0;    // bytes appended to the output
    size_t wholeBytes = 0;  // input bytes fully consumed (to remove from the front)
    int bitPosition = 0;    // 0-7: first not yet decoded bit inside the next input byte
};

// Decodes `in` (starting at bit `bitPosition` of in[0], counted from the most significant bit)
// into `out`, stopping when `outSpace` bytes were produced or the input ends. Bits of a code
// that is incomplete at the end of the input are not consumed: the result's position stays at
// the end of the last complete code, and a later call decodes them again with more input.
HuffmanDecodeResult HuffmanDecode(const uint8_t* in, size_t inLen, int bitPosition, uint8_t* out, size_t outSpace);
