#include "net/huffman.h"

#include <cstring>
#include <vector>

const HuffmanCode kHuffmanCodes[kHuffmanSymbolCount] = {
    {2, 0x000},  {5, 0x01F},  {6, 0x022},  {7, 0x034},  {7, 0x075},  {6, 0x028},  {6, 0x03B},  {7, 0x032},  {8, 0x0E0},
    {8, 0x062},  {7, 0x056},  {8, 0x079},  {9, 0x19D},  {8, 0x097},  {6, 0x02A},  {7, 0x057},  {8, 0x071},  {8, 0x05B},
    {9, 0x1CC},  {8, 0x0A7},  {7, 0x025},  {7, 0x04F},  {8, 0x066},  {8, 0x07D},  {9, 0x191},  {9, 0x1CE},  {7, 0x03F},
    {9, 0x090},  {8, 0x059},  {8, 0x07B},  {8, 0x091},  {8, 0x0C6},  {6, 0x02D},  {9, 0x186},  {8, 0x06F},  {9, 0x093},
    {10, 0x1CC}, {8, 0x05A},  {10, 0x1AE}, {10, 0x1C0}, {9, 0x148},  {9, 0x14A},  {9, 0x082},  {10, 0x19F}, {9, 0x171},
    {9, 0x120},  {9, 0x0E7},  {10, 0x1F3}, {9, 0x14B},  {9, 0x100},  {9, 0x190},  {6, 0x013},  {9, 0x161},  {9, 0x125},
    {9, 0x133},  {9, 0x195},  {9, 0x173},  {9, 0x1CA},  {9, 0x086},  {9, 0x1E9},  {9, 0x0DB},  {9, 0x1EC},  {9, 0x08B},
    {9, 0x085},  {5, 0x00A},  {8, 0x096},  {8, 0x09C},  {9, 0x1C3},  {9, 0x19C},  {9, 0x08F},  {9, 0x18F},  {9, 0x091},
    {9, 0x087},  {9, 0x0C6},  {9, 0x177},  {9, 0x089},  {9, 0x0D6},  {9, 0x08C},  {9, 0x1EE},  {9, 0x1EB},  {9, 0x084},
    {9, 0x164},  {9, 0x175},  {9, 0x1CD},  {8, 0x05E},  {9, 0x088},  {9, 0x12B},  {9, 0x172},  {9, 0x10A},  {9, 0x08D},
    {9, 0x13A},  {9, 0x11C},  {10, 0x1E1}, {10, 0x1E0}, {9, 0x187},  {10, 0x1DC}, {10, 0x1DF}, {7, 0x074},  {9, 0x19F},
    {8, 0x08D},  {8, 0x0E4},  {7, 0x079},  {9, 0x0EA},  {9, 0x0E1},  {8, 0x040},  {7, 0x041},  {9, 0x10B},  {9, 0x0B0},
    {8, 0x06A},  {8, 0x0C1},  {7, 0x071},  {7, 0x078},  {8, 0x0B1},  {9, 0x14C},  {7, 0x043},  {8, 0x076},  {7, 0x066},
    {7, 0x04D},  {9, 0x08A},  {6, 0x02F},  {8, 0x0C9},  {9, 0x0CE},  {9, 0x149},  {9, 0x160},  {10, 0x1BA}, {10, 0x19E},
    {10, 0x39F}, {9, 0x0E5},  {9, 0x194},  {9, 0x184},  {9, 0x126},  {7, 0x030},  {8, 0x06C},  {9, 0x121},  {9, 0x1E8},
    {10, 0x1C1}, {10, 0x11D}, {10, 0x163}, {10, 0x385}, {10, 0x3DB}, {10, 0x17D}, {10, 0x106}, {10, 0x397}, {10, 0x24E},
    {7, 0x02E},  {8, 0x098},  {10, 0x33C}, {10, 0x32E}, {10, 0x1E9}, {9, 0x0BF},  {10, 0x3DF}, {10, 0x1DD}, {10, 0x32D},
    {10, 0x2ED}, {10, 0x30B}, {10, 0x107}, {10, 0x2E8}, {10, 0x3DE}, {10, 0x125}, {10, 0x1E8}, {9, 0x0E9},  {10, 0x1CD},
    {10, 0x1B5}, {9, 0x165},  {10, 0x232}, {10, 0x2E1}, {11, 0x3AE}, {11, 0x3C6}, {11, 0x3E2}, {10, 0x205}, {10, 0x29A},
    {10, 0x248}, {10, 0x2CD}, {10, 0x23B}, {11, 0x3C5}, {10, 0x251}, {10, 0x2E9}, {10, 0x252}, {9, 0x1EA},  {11, 0x3A0},
    {11, 0x391}, {10, 0x23C}, {11, 0x392}, {11, 0x3D5}, {10, 0x233}, {10, 0x2CC}, {11, 0x390}, {10, 0x1BB}, {11, 0x3A1},
    {11, 0x3C4}, {10, 0x211}, {10, 0x203}, {9, 0x12A},  {10, 0x231}, {11, 0x3E0}, {10, 0x29B}, {11, 0x3D7}, {10, 0x202},
    {11, 0x3AD}, {10, 0x213}, {10, 0x253}, {10, 0x32C}, {10, 0x23D}, {10, 0x23F}, {10, 0x32F}, {10, 0x11C}, {10, 0x384},
    {10, 0x31C}, {10, 0x17C}, {10, 0x30A}, {10, 0x2E0}, {10, 0x276}, {10, 0x250}, {11, 0x3E3}, {10, 0x396}, {10, 0x18F},
    {10, 0x204}, {10, 0x206}, {10, 0x230}, {10, 0x265}, {10, 0x212}, {10, 0x23E}, {11, 0x3AC}, {11, 0x393}, {11, 0x3E1},
    {10, 0x1DE}, {11, 0x3D6}, {10, 0x31D}, {11, 0x3E5}, {11, 0x3E4}, {10, 0x207}, {11, 0x3C7}, {10, 0x277}, {11, 0x3D4},
    {8, 0x0C0},  {10, 0x162}, {10, 0x3DA}, {10, 0x124}, {10, 0x1B4}, {10, 0x264}, {10, 0x33D}, {10, 0x1D1}, {10, 0x1AF},
    {10, 0x39E}, {10, 0x24F}, {11, 0x373}, {10, 0x249}, {11, 0x372}, {9, 0x167},  {10, 0x210}, {10, 0x23A}, {10, 0x1B8},
    {11, 0x3AF}, {10, 0x18E}, {10, 0x2EC}, {7, 0x062},  {4, 0x00D},
};

namespace {

// The decoding tree: 256 inner nodes (0 is the root) for 257 leaves. A child >= 0 is an inner
// node; a child < 0 is the leaf of symbol -child - 1. It decodes the last few bytes of a read,
// where a wide lookup would run past the input.
struct HuffmanTree {
    int16_t child[256][2];
};

// The fast path looks at the next kLookupBits bits at once. Every code has at most 11 bits, so
// a window always holds at least one whole code and no code needs a second lookup.
constexpr int kLookupBits = 14;
constexpr int kMaxCodeBits = 11;
static_assert(kLookupBits >= kMaxCodeBits);

// One lookup gives the bits taken by the whole codes at the front of the window (its own small
// table: the next lookup waits for it, so it must stay in the nearest cache) and what they
// decode to, as one 32-bit word: bytes 0-2 are up to three symbols; byte 3 holds how many
// there are (bits 4-5) and whether the end-of-message code follows them within the bits taken
// (bit 6), after which the rest of that input byte is filler.
constexpr int kMaxSymbolsPerLookup = 3;
constexpr uint32_t kEndFlag = 1u << 30;
uint32_t EntryCount(uint32_t e) { return (e >> 28) & 0x03; }

struct HuffmanTables {
    HuffmanTree tree;
    uint8_t windowBits[1u << kLookupBits];
    uint32_t window[1u << kLookupBits];
};

HuffmanTables* BuildTables() {
    auto* t = new HuffmanTables;  // lives for the whole process, shared by every connection
    std::memset(t, 0, sizeof *t);
    int nextNode = 1;
    for (int sym = 0; sym < kHuffmanSymbolCount; ++sym) {
        const HuffmanCode& hc = kHuffmanCodes[sym];
        int node = 0;
        for (int bit = static_cast<int>(hc.bitCount) - 1; bit >= 0; --bit) {
            const int b = static_cast<int>((hc.code >> bit) & 1u);
            if (bit == 0) {
                t->tree.child[node][b] = static_cast<int16_t>(-sym - 1);
            } else {
                if (t->tree.child[node][b] == 0) t->tree.child[node][b] = static_cast<int16_t>(nextNode++);
                node = t->tree.child[node][b];
            }
        }
    }
    for (uint32_t w = 0; w < (1u << kLookupBits); ++w) {
        uint32_t e = 0;
        uint32_t count = 0;
        uint32_t used = 0;  // bits up to the end of the last whole code taken
        int node = 0;
        for (int bit = kLookupBits - 1; bit >= 0; --bit) {
            const int c = t->tree.child[node][(w >> bit) & 1];
            if (c > 0) {
                node = c;
                continue;
            }
            node = 0;
            const int sym = -c - 1;
            used = static_cast<uint32_t>(kLookupBits - bit);
            if (sym == kHuffmanEndOfMessage) {
                e |= kEndFlag;
                break;
            }
            e |= static_cast<uint32_t>(sym) << (8 * count);
            if (++count == kMaxSymbolsPerLookup) break;
        }
        t->windowBits[w] = static_cast<uint8_t>(used);
        t->window[w] = e | (count << 28);
    }
    return t;
}

const HuffmanTables& Tables() {
    static const HuffmanTables* tables = BuildTables();
    return *tables;
}

uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// The fast decoder's state: a 64-bit window over the input, most significant bit first. Its
// top `held` bits are the input from the current position on, and the bits below them are
// either the input that follows or zero; `p` is where the next refill loads.
struct Cursor {
    const uint8_t* p;
    uint64_t window;
    uint32_t held;
    uint8_t* o;  // where the next symbols go
};

// Three lookups of at most 14 bits each fit between refills, the last one with an
// end-of-message code and its filler (at most 2 * 14 + 14 + 7 bits): a round ends early after
// such a code.
constexpr int kLookupsPerRound = 3;
static_assert((kLookupsPerRound - 1) * kLookupBits + kLookupBits + 7 <= 56);
constexpr size_t kOutPerRound = kLookupsPerRound * kMaxSymbolsPerLookup + 1;  // the last store writes 4 bytes

Cursor Start(const uint8_t* at, int bitPosition, uint8_t* out) {
    return Cursor{at + 7, LoadBigEndian64(at) << bitPosition, 56 - static_cast<uint32_t>(bitPosition), out};
}

// Tops the window up to 56 bits or more; needs 8 readable bytes at `p`.
[[gnu::always_inline]] inline void Refill(Cursor& c) {
    c.window |= LoadBigEndian64(c.p) >> c.held;
    c.p += (63 - c.held) >> 3;
    c.held |= 56;
}

// One round after a refill; true when it ended with an end-of-message code.
[[gnu::always_inline]] inline bool Round(const HuffmanTables& t, Cursor& c) {
    for (int k = 0; k < kLookupsPerRound; ++k) {
        const size_t w = static_cast<size_t>(c.window >> (64 - kLookupBits));
        const uint32_t n = t.windowBits[w];
        const uint32_t e = t.window[w];
        c.window <<= n;
        c.held -= n;
        std::memcpy(c.o, &e, 4);
        c.o += EntryCount(e);
        if (e & kEndFlag) {
            // Skip the filler up to the next input byte.
            const uint32_t filler = c.held & 7;
            c.window <<= filler;
            c.held -= filler;
            return true;
        }
    }
    return false;
}

size_t BitAt(const uint8_t* in, const Cursor& c) { return static_cast<size_t>(c.p - in) * 8 - c.held; }

// Each lookup waits for the one before it, so one decoder leaves the processor mostly idle.
// Two run side by side instead: the first from the start, the second from the middle byte of
// `in` as if a code began there. Codes resynchronise quickly, and once both decoders stand
// at the same position right after an end-of-message code, the second one's output from
// there on is the true one. The first decoder goes on alone until it reaches such a position;
// if it never does (the second one's early marks are all false), its own work stands. Every
// byte of `in` can give four symbols at most, so the output space is never a question here.
Cursor DecodeTwoWays(const HuffmanTables& t, const uint8_t* in, size_t len, Cursor a) {
    const uint8_t* const limit = in + len;
    const uint8_t* const mid = in + len / 2;
    const size_t midBit = (len / 2) * 8;
    static thread_local std::vector<uint8_t> scratch;
    const size_t need = (len - len / 2) * 4 + 64;
    if (scratch.size() < need) scratch.resize(need);
    Cursor b = Start(mid, 0, scratch.data());
    // Where the second decoder stood after its first end-of-message codes, and how much it
    // had written by then.
    constexpr int kMarks = 64;
    size_t markBit[kMarks], markOut[kMarks];
    markBit[0] = midBit;  // the middle may itself be where a message starts
    markOut[0] = 0;
    int marks = 1;

    Round(t, a);
    if (Round(t, b) && marks < kMarks) {
        markBit[marks] = BitAt(in, b);
        markOut[marks++] = static_cast<size_t>(b.o - scratch.data());
    }
    while (a.p < mid && limit - b.p >= 8) {
        Refill(a);
        Round(t, a);
        Refill(b);
        if (Round(t, b) && marks < kMarks) {
            markBit[marks] = BitAt(in, b);
            markOut[marks++] = static_cast<size_t>(b.o - scratch.data());
        }
    }
    int next = 0;
    while (limit - a.p >= 8) {
        Refill(a);
        if (!Round(t, a)) continue;
        const size_t at = BitAt(in, a);
        if (at < midBit) continue;
        while (next < marks && markBit[next] < at) ++next;
        if (next == marks) break;
        if (markBit[next] != at) continue;
        const size_t from = markOut[next];
        const size_t n = static_cast<size_t>(b.o - scratch.data()) - from;
        std::memcpy(a.o, scratch.data() + from, n);
        b.o = a.o + n;
        return b;
    }
    return a;
}

}  // namespace

void BuildHuffmanTree() { (void)Tables(); }

HuffmanDecodeResult HuffmanDecode(const uint8_t* in, size_t inLen, int bitPosition, uint8_t* out, size_t outSpace) {
    const HuffmanTables& t = Tables();
    bitPosition &= 7;
    // Absolute bit offset of the next code; it only ever moves past whole codes (or the filler
    // after an end-of-message code), so it is also where a later call resumes.
    size_t at = static_cast<size_t>(bitPosition);
    size_t produced = 0;

    if (inLen >= 8 && outSpace >= kOutPerRound) {
        const uint8_t* const end = in + inLen;
        uint8_t* const outEnd = out + outSpace;
        Cursor c = Start(in, bitPosition, out);
        // The part of the input whose whole output fits, decoded two ways at once when long
        // enough to be worth it.
        constexpr size_t kTwoWaysFrom = 1024;
        const size_t fits = (outSpace - kOutPerRound) / 4;
        const size_t twoWays = fits < inLen ? fits : inLen;
        if (twoWays >= kTwoWaysFrom) {
            c = DecodeTwoWays(t, in, twoWays, c);
        } else {
            Round(t, c);
        }
        while (end - c.p >= 8 && outEnd - c.o >= static_cast<ptrdiff_t>(kOutPerRound)) {
            Refill(c);
            Round(t, c);
        }
        produced = static_cast<size_t>(c.o - out);
        at = BitAt(in, c);
    }

    // The rest, one bit at a time, stopping exactly when the output is full.
    size_t lastEnd = at;
    int node = 0;
    const size_t bitEnd = inLen * 8;
    for (size_t bit = at; bit < bitEnd && produced < outSpace; ++bit) {
        const int c = t.tree.child[node][(in[bit >> 3] >> (7 - (bit & 7))) & 1];
        if (c > 0) {
            node = c;
            continue;
        }
        node = 0;
        const int sym = -c - 1;
        if (sym == kHuffmanEndOfMessage) {
            lastEnd = (bit + 8) & ~size_t{7};
            bit = lastEnd - 1;
            continue;
        }
        out[produced++] = static_cast<uint8_t>(sym);
        lastEnd = bit + 1;
    }

    HuffmanDecodeResult r;
    r.produced = produced;
    r.wholeBytes = lastEnd / 8;
    r.bitPosition = static_cast<int>(lastEnd % 8);
    return r;
}
