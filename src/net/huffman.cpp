#include "net/huffman.h"

#include <cstring>

const HuffmanCode kHuffmanCodes[kHuffmanSymbolCount] = {
    {2, 0x000}, {5, 0x01F}, {6, 0x022}, {7, 0x034}, {7, 0x075}, {6, 0x028},
    {6, 0x03B}, {7, 0x032}, {8, 0x0E0}, {8, 0x062}, {7, 0x056}, {8, 0x079},
    {9, 0x19D}, {8, 0x097}, {6, 0x02A}, {7, 0x057}, {8, 0x071}, {8, 0x05B},
    {9, 0x1CC}, {8, 0x0A7}, {7, 0x025}, {7, 0x04F}, {8, 0x066}, {8, 0x07D},
    {9, 0x191}, {9, 0x1CE}, {7, 0x03F}, {9, 0x090}, {8, 0x059}, {8, 0x07B},
    {8, 0x091}, {8, 0x0C6}, {6, 0x02D}, {9, 0x186}, {8, 0x06F}, {9, 0x093},
    {10, 0x1CC}, {8, 0x05A}, {10, 0x1AE}, {10, 0x1C0}, {9, 0x148}, {9, 0x14A},
    {9, 0x082}, {10, 0x19F}, {9, 0x171}, {9, 0x120}, {9, 0x0E7}, {10, 0x1F3},
    {9, 0x14B}, {9, 0x100}, {9, 0x190}, {6, 0x013}, {9, 0x161}, {9, 0x125},
    {9, 0x133}, {9, 0x195}, {9, 0x173}, {9, 0x1CA}, {9, 0x086}, {9, 0x1E9},
    {9, 0x0DB}, {9, 0x1EC}, {9, 0x08B}, {9, 0x085}, {5, 0x00A}, {8, 0x096},
    {8, 0x09C}, {9, 0x1C3}, {9, 0x19C}, {9, 0x08F}, {9, 0x18F}, {9, 0x091},
    {9, 0x087}, {9, 0x0C6}, {9, 0x177}, {9, 0x089}, {9, 0x0D6}, {9, 0x08C},
    {9, 0x1EE}, {9, 0x1EB}, {9, 0x084}, {9, 0x164}, {9, 0x175}, {9, 0x1CD},
    {8, 0x05E}, {9, 0x088}, {9, 0x12B}, {9, 0x172}, {9, 0x10A}, {9, 0x08D},
    {9, 0x13A}, {9, 0x11C}, {10, 0x1E1}, {10, 0x1E0}, {9, 0x187}, {10, 0x1DC},
    {10, 0x1DF}, {7, 0x074}, {9, 0x19F}, {8, 0x08D}, {8, 0x0E4}, {7, 0x079},
    {9, 0x0EA}, {9, 0x0E1}, {8, 0x040}, {7, 0x041}, {9, 0x10B}, {9, 0x0B0},
    {8, 0x06A}, {8, 0x0C1}, {7, 0x071}, {7, 0x078}, {8, 0x0B1}, {9, 0x14C},
    {7, 0x043}, {8, 0x076}, {7, 0x066}, {7, 0x04D}, {9, 0x08A}, {6, 0x02F},
    {8, 0x0C9}, {9, 0x0CE}, {9, 0x149}, {9, 0x160}, {10, 0x1BA}, {10, 0x19E},
    {10, 0x39F}, {9, 0x0E5}, {9, 0x194}, {9, 0x184}, {9, 0x126}, {7, 0x030},
    {8, 0x06C}, {9, 0x121}, {9, 0x1E8}, {10, 0x1C1}, {10, 0x11D}, {10, 0x163},
    {10, 0x385}, {10, 0x3DB}, {10, 0x17D}, {10, 0x106}, {10, 0x397}, {10, 0x24E},
    {7, 0x02E}, {8, 0x098}, {10, 0x33C}, {10, 0x32E}, {10, 0x1E9}, {9, 0x0BF},
    {10, 0x3DF}, {10, 0x1DD}, {10, 0x32D}, {10, 0x2ED}, {10, 0x30B}, {10, 0x107},
    {10, 0x2E8}, {10, 0x3DE}, {10, 0x125}, {10, 0x1E8}, {9, 0x0E9}, {10, 0x1CD},
    {10, 0x1B5}, {9, 0x165}, {10, 0x232}, {10, 0x2E1}, {11, 0x3AE}, {11, 0x3C6},
    {11, 0x3E2}, {10, 0x205}, {10, 0x29A}, {10, 0x248}, {10, 0x2CD}, {10, 0x23B},
    {11, 0x3C5}, {10, 0x251}, {10, 0x2E9}, {10, 0x252}, {9, 0x1EA}, {11, 0x3A0},
    {11, 0x391}, {10, 0x23C}, {11, 0x392}, {11, 0x3D5}, {10, 0x233}, {10, 0x2CC},
    {11, 0x390}, {10, 0x1BB}, {11, 0x3A1}, {11, 0x3C4}, {10, 0x211}, {10, 0x203},
    {9, 0x12A}, {10, 0x231}, {11, 0x3E0}, {10, 0x29B}, {11, 0x3D7}, {10, 0x202},
    {11, 0x3AD}, {10, 0x213}, {10, 0x253}, {10, 0x32C}, {10, 0x23D}, {10, 0x23F},
    {10, 0x32F}, {10, 0x11C}, {10, 0x384}, {10, 0x31C}, {10, 0x17C}, {10, 0x30A},
    {10, 0x2E0}, {10, 0x276}, {10, 0x250}, {11, 0x3E3}, {10, 0x396}, {10, 0x18F},
    {10, 0x204}, {10, 0x206}, {10, 0x230}, {10, 0x265}, {10, 0x212}, {10, 0x23E},
    {11, 0x3AC}, {11, 0x393}, {11, 0x3E1}, {10, 0x1DE}, {11, 0x3D6}, {10, 0x31D},
    {11, 0x3E5}, {11, 0x3E4}, {10, 0x207}, {11, 0x3C7}, {10, 0x277}, {11, 0x3D4},
    {8, 0x0C0}, {10, 0x162}, {10, 0x3DA}, {10, 0x124}, {10, 0x1B4}, {10, 0x264},
    {10, 0x33D}, {10, 0x1D1}, {10, 0x1AF}, {10, 0x39E}, {10, 0x24F}, {11, 0x373},
    {10, 0x249}, {11, 0x372}, {9, 0x167}, {10, 0x210}, {10, 0x23A}, {10, 0x1B8},
    {11, 0x3AF}, {10, 0x18E}, {10, 0x2EC}, {7, 0x062}, {4, 0x00D},
};

namespace {

// The decoding tree: 256 inner nodes (0 is the root) for 257 leaves. A child >= 0 is an inner
// node; a child < 0 is the leaf of symbol -child - 1.
struct HuffmanTree {
    int16_t child[256][2];
};

// One step of the decoder over a whole input byte from a given inner node: the symbols that
// end inside the byte (at most four, since every code has two bits or more), the node where the
// byte leaves off, and where the last complete code (or the end-of-message skip) ended.
struct ByteStep {
    uint8_t symbols[4];
    uint8_t count;
    uint8_t next;     // inner node after the byte
    uint8_t lastEnd;  // bits of this byte up to the end of the last complete code; 0 = none
    uint8_t unused;
};
static_assert(sizeof(ByteStep) == 8);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the decoder reads ByteStep as one little-endian word");

struct HuffmanTables {
    HuffmanTree tree;
    ByteStep steps[256][256];
};

HuffmanTables* BuildTables() {
    auto* t = new HuffmanTables;  // lives for the whole process, shared by every connection
    std::memset(t, 0, sizeof *t);
    for (auto& c : t->tree.child) c[0] = c[1] = 0;
    int nextNode = 1;
    for (int sym = 0; sym < kHuffmanSymbolCount; ++sym) {
        const HuffmanCode& hc = kHuffmanCodes[sym];
        int node = 0;
        for (int bit = static_cast<int>(hc.bitCount) - 1; bit >= 0; --bit) {
            const int b = (hc.code >> bit) & 1;
            if (bit == 0) {
                t->tree.child[node][b] = static_cast<int16_t>(-sym - 1);
            } else {
                if (t->tree.child[node][b] == 0) t->tree.child[node][b] = static_cast<int16_t>(nextNode++);
                node = t->tree.child[node][b];
            }
        }
    }
    for (int node = 0; node < 256; ++node) {
        for (int byte = 0; byte < 256; ++byte) {
            ByteStep& s = t->steps[node][byte];
            int n = node;
            for (int bit = 7; bit >= 0; --bit) {
                const int c = t->tree.child[n][(byte >> bit) & 1];
                if (c > 0) {
                    n = c;
                    continue;
                }
                const int sym = -c - 1;
                n = 0;
                if (sym == kHuffmanEndOfMessage) {
                    s.lastEnd = 8;  // the rest of the byte is filler
                    break;
                }
                s.symbols[s.count++] = static_cast<uint8_t>(sym);
                s.lastEnd = static_cast<uint8_t>(8 - bit);
            }
            s.next = static_cast<uint8_t>(n);
        }
    }
    return t;
}

const HuffmanTables& Tables() {
    static const HuffmanTables* tables = BuildTables();
    return *tables;
}

}  // namespace

void BuildHuffmanTree() { (void)Tables(); }

HuffmanDecodeResult HuffmanDecode(const uint8_t* in, size_t inLen, int bitPosition, uint8_t* out,
                                  size_t outSpace) {
    const HuffmanTables& t = Tables();
    HuffmanDecodeResult r;
    bitPosition &= 7;
    // Absolute bit offset just after the last complete code; decoding resumes there.
    size_t lastEnd = static_cast<size_t>(bitPosition);
    size_t produced = 0;
    int node = 0;
    size_t i = 0;
    bool full = outSpace == 0;

    // Bits of one byte from bit `from` (7 = most significant) down, one at a time; used for the
    // partial first byte and whenever the output is nearly full.
    auto slowByte = [&](size_t index, int from) {
        const uint8_t byte = in[index];
        for (int bit = from; bit >= 0; --bit) {
            const int c = t.tree.child[node][(byte >> bit) & 1];
            if (c > 0) {
                node = c;
                continue;
            }
            node = 0;
            const int sym = -c - 1;
            if (sym == kHuffmanEndOfMessage) {
                lastEnd = (index + 1) * 8;
                return;
            }
            out[produced++] = static_cast<uint8_t>(sym);
            lastEnd = index * 8 + static_cast<size_t>(8 - bit);
            if (produced == outSpace) {
                full = true;
                return;
            }
        }
    };

    if (!full && bitPosition != 0 && inLen > 0) {
        slowByte(0, 7 - bitPosition);
        i = 1;
    }
    while (!full && i < inLen) {
        if (outSpace - produced < 4) {
            slowByte(i, 7);
            ++i;
            continue;
        }
        // One 8-byte load per input byte; the fields are picked out without branches.
        uint64_t e;
        std::memcpy(&e, &t.steps[node][in[i]], sizeof e);
        std::memcpy(out + produced, &e, 4);
        produced += (e >> 32) & 0xFF;
        const size_t end = (e >> 48) & 0xFF;
        lastEnd = end ? i * 8 + end : lastEnd;
        node = static_cast<int>((e >> 40) & 0xFF);
        ++i;
    }
    r.produced = produced;
    r.wholeBytes = lastEnd / 8;
    r.bitPosition = static_cast<int>(lastEnd % 8);
    return r;
}
