// Layer III Huffman decoding: the code tables and the decoding trees built from them.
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

// Walks `tree` bit by bit from the reservoir to a leaf: its value (0 for an empty tree).
inline int Decode(const Tree& tree, MpegBitReservoir& bits) {
    if (tree.nodes.empty()) return 0;
    int node = 0;
    // A path is never longer than the longest code word (19 bits); the bound keeps a damaged
    // tree from looping.
    for (int depth = 0; depth < 32; ++depth) {
        const int16_t next = tree.nodes[static_cast<size_t>(2 * node) + bits.ReadBit()];
        if (next < 0) return -(next + 1);
        if (next == 0) return 0;
        node = next;
    }
    return 0;
}

}  // namespace mpeg_huffman
