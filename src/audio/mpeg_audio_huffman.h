// Layer III Huffman decoding: the code tables, the decoding trees built from them, and the
// lookup tables the decoder reads codes with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/mpeg_bit_reservoir.h"

namespace mpeg_huffman {

struct CodeTable {
    int size;  // values per axis of a pair table (x and y run 0..size-1); 0 for quadruples
    int count;
    const uint16_t* codes;
    const uint8_t* lengths;
    int linbits;
};

extern const CodeTable kPairTables[32];
extern const CodeTable kQuadTables[2];

// A decoding tree: node n's children are nodes[2n] and nodes[2n + 1]; a positive entry is the
// next node, a negative one a leaf holding -(1 + value), where a pair's value is x * 16 + y and
// a quadruple's v * 8 + w * 4 + x * 2 + y.
struct Tree {
    std::vector<int16_t> nodes;
    bool complete = false;  // every bit path ends in a leaf (the tables are checked once)
};

// Builds the tree of `count` code words; `complete` false when a code collides or a path is
// left open.
Tree BuildTree(const CodeTable& table, bool pairs);

// The tree of pair table `index` (0..31); empty for the tables without codes.
const Tree& PairTree(int index);
const Tree& QuadTree(int index);

// A decoding tree unrolled into lookup tables: the root table is indexed by the next
// `rootBits` bits; an entry is either a leaf, (code bits used at this level << 16) | value,
// or, with the top bit set, a further table for the bits after this level's:
// kSubtable | (its index width << 24) | its offset in `entries`.
struct Lookup {
    static constexpr uint32_t kSubtable = 0x80000000u;
    std::vector<uint32_t> entries;
    int rootBits = 0;
};

// The lookup tables of a tree (none for an empty tree). A path the tree leaves open decodes
// as value 0.
Lookup BuildLookup(const Tree& tree);

const Lookup& PairLookup(int index);

// The common pairs in one step: indexed by the next kPairFastBits bits, an entry holds the
// bits taken by a code word and its sign bits (bits 0-7; 0 where the pair needs more bits, an
// extension, or the lookup tables) and the signed values x (bits 8-15) and y (bits 16-23).
inline constexpr int kPairFastBits = 10;
struct PairFast {
    uint32_t entries[1 << kPairFastBits] = {};
};
const PairFast& PairFastTable(int index);

// The quadruples likewise: an entry holds the bits taken by the code word and its sign bits
// (bits 0-7; 0 where they do not fit) and the four values, -1..1, two bits each from bit 8 on.
struct QuadFast {
    uint32_t entries[1 << kPairFastBits] = {};
};
const QuadFast& QuadFastTable(int index);
inline int QuadFastValue(uint32_t e, int k) { return static_cast<int32_t>(e << (22 - 2 * k)) >> 30; }

// The bits a fast entry takes (0: decode the pair the long way) and its values.
inline int PairFastBits(uint32_t e) { return static_cast<int>(e & 0xff); }
inline int PairFastX(uint32_t e) { return static_cast<int8_t>(static_cast<uint8_t>(e >> 8)); }
inline int PairFastY(uint32_t e) { return static_cast<int8_t>(static_cast<uint8_t>(e >> 16)); }
const Lookup& QuadLookup(int index);

// The value of the next code word in the reservoir or a cursor over it (0 for an empty table).
template <typename Bits>
[[nodiscard]] inline int Decode(const Lookup& table, Bits& bits) {
    if (table.rootBits == 0) return 0;
    const uint32_t* entries = table.entries.data();
    int width = table.rootBits;
    uint32_t e = entries[bits.PeekBits(width)];
    while (e & Lookup::kSubtable) {
        bits.SkipBits(width);
        width = static_cast<int>((e >> 24) & 0x7f);
        e = entries[(e & 0xffffff) + bits.PeekBits(width)];
    }
    bits.SkipBits(static_cast<int>(e >> 16));
    return static_cast<int>(e & 0xffff);
}

// The value of the code word at the top of `bits` (left-aligned, at least 19 bits), adding
// its length to `used` (0 for an empty table).
[[nodiscard]] inline int DecodeWord(const Lookup& table, uint64_t bits, int& used) {
    if (table.rootBits == 0) return 0;
    const uint32_t* entries = table.entries.data();
    int width = table.rootBits;
    int shift = 0;
    uint32_t e = entries[bits >> (64 - width)];
    while (e & Lookup::kSubtable) {
        shift += width;
        width = static_cast<int>((e >> 24) & 0x7f);
        e = entries[(e & 0xffffff) + ((bits << shift) >> (64 - width))];
    }
    used += shift + static_cast<int>(e >> 16);
    return static_cast<int>(e & 0xffff);
}

}  // namespace mpeg_huffman
