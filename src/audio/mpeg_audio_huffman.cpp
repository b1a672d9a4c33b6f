#include "audio/mpeg_audio_huffman.h"

namespace mpeg_huffman {

Tree BuildTree(const CodeTable& table, bool pairs) {
    Tree tree;
    if (!table.codes || table.count == 0) return tree;
    tree.nodes.assign(2, 0);
    int nodeCount = 1;
    bool ok = true;
    for (int i = 0; i < table.count; ++i) {
        const int length = table.lengths[i];
        const uint32_t code = table.codes[i];
        const int value = pairs ? (i / table.size) * 16 + (i % table.size) : i;
        int node = 0;
        for (int b = length - 1; b >= 0; --b) {
            const size_t slot = static_cast<size_t>(2 * node) + ((code >> b) & 1);
            if (b == 0) {
                if (tree.nodes[slot] != 0) ok = false;
                tree.nodes[slot] = static_cast<int16_t>(-(value + 1));
            } else {
                if (tree.nodes[slot] < 0) {
                    ok = false;
                    break;
                }
                if (tree.nodes[slot] == 0) {
                    tree.nodes[slot] = static_cast<int16_t>(nodeCount++);
                    tree.nodes.resize(static_cast<size_t>(2 * nodeCount), 0);
                }
                node = tree.nodes[slot];
            }
        }
    }
    for (int16_t n : tree.nodes)
        if (n == 0) ok = false;
    tree.complete = ok;
    return tree;
}

namespace {

// The longest path below `node` (a leaf or an open slot ends a path), capped by `limit`.
int Depth(const Tree& tree, int node, int limit) {
    if (limit == 0) return 0;
    int deepest = 0;
    for (int bit = 0; bit < 2; ++bit) {
        const int16_t next = tree.nodes[static_cast<size_t>(2 * node + bit)];
        const int d = next > 0 ? 1 + Depth(tree, next, limit - 1) : 1;
        if (d > deepest) deepest = d;
    }
    return deepest;
}

// Appends the table for the paths below `node`, indexed by up to 8 bits: its offset.
uint32_t AddLevel(const Tree& tree, int node, std::vector<uint32_t>& entries, int& width) {
    constexpr int kMaxDepth = 32;  // a damaged tree cannot nest further
    width = Depth(tree, node, kMaxDepth);
    if (width > 8) width = 8;
    const uint32_t offset = static_cast<uint32_t>(entries.size());
    entries.resize(entries.size() + (size_t{1} << width), 0);
    for (uint32_t pattern = 0; pattern < (1u << width); ++pattern) {
        int at = node;
        uint32_t entry = 0;
        bool done = false;
        for (int b = width - 1; b >= 0 && !done; --b) {
            const int16_t next = tree.nodes[static_cast<size_t>(2 * at) + ((pattern >> b) & 1)];
            const uint32_t used = static_cast<uint32_t>(width - b);
            if (next < 0) {
                entry = (used << 16) | static_cast<uint32_t>(-(next + 1));
                done = true;
            } else if (next == 0) {
                entry = used << 16;
                done = true;
            } else {
                at = next;
            }
        }
        if (!done) {
            int subWidth = 0;
            const uint32_t sub = AddLevel(tree, at, entries, subWidth);
            entry = Lookup::kSubtable | (static_cast<uint32_t>(subWidth) << 24) | sub;
        }
        entries[offset + pattern] = entry;
    }
    return offset;
}

// The fast entries of a pair table from its tree: a pattern whose code word ends within the
// window, and whose sign bits fit after it, decodes in one step unless a value is 15 in a
// table with extensions.
void BuildPairFast(const Tree& tree, int linbits, PairFast& fast) {
    if (tree.nodes.empty()) return;
    constexpr int kBits = kPairFastBits;
    for (uint32_t pattern = 0; pattern < (1u << kBits); ++pattern) {
        int at = 0;
        int length = 0;
        int value = -1;
        while (length < kBits) {
            const int16_t next = tree.nodes[static_cast<size_t>(2 * at) + ((pattern >> (kBits - 1 - length)) & 1)];
            ++length;
            if (next <= 0) {
                if (next < 0) value = -(next + 1);
                break;
            }
            at = next;
        }
        if (value < 0) continue;  // longer code word, or a path the tree leaves open
        int x = value >> 4, y = value & 15;
        if (linbits > 0 && (x == 15 || y == 15)) continue;
        int used = length;
        for (int* v : {&x, &y}) {
            if (*v == 0) continue;
            if (used == kBits) {
                used = 0;
                break;
            }
            if ((pattern >> (kBits - 1 - used)) & 1) *v = -*v;
            ++used;
        }
        if (used == 0) continue;  // the signs run past the window
        fast.entries[pattern] = static_cast<uint32_t>(used) | (static_cast<uint32_t>(x & 0xff) << 8) |
                                (static_cast<uint32_t>(y & 0xff) << 16);
    }
}

// The fast entries of a quadruple table, from its lookup tables: each pattern decodes as the
// long way decodes it, code word and signs, when all of that lies within the window.
void BuildQuadFast(const Lookup& lookup, QuadFast& fast) {
    if (lookup.rootBits == 0) return;
    constexpr int kBits = kPairFastBits;
    for (uint32_t pattern = 0; pattern < (1u << kBits); ++pattern) {
        const uint64_t w = static_cast<uint64_t>(pattern) << (64 - kBits);
        int used = 0;
        const int v = DecodeWord(lookup, w, used);
        uint32_t entry = 0;
        for (int k = 0; k < 4; ++k) {
            int q = (v >> (3 - k)) & 1;
            if (q) {
                if (used < kBits && ((w << used) >> 63)) q = -1;
                ++used;
            }
            entry |= static_cast<uint32_t>(q & 3) << (8 + 2 * k);
        }
        if (used > kBits || used == 0) continue;
        fast.entries[pattern] = entry | static_cast<uint32_t>(used);
    }
}

struct Trees {
    Tree pairs[32];
    Tree quads[2];
    Lookup pairLookups[32];
    Lookup quadLookups[2];
    PairFast pairFast[32];
    QuadFast quadFast[2];
    Trees() {
        for (int i = 0; i < 32; ++i) {
            pairs[i] = BuildTree(kPairTables[i], true);
            pairLookups[i] = BuildLookup(pairs[i]);
            BuildPairFast(pairs[i], kPairTables[i].linbits, pairFast[i]);
        }
        for (int i = 0; i < 2; ++i) {
            quads[i] = BuildTree(kQuadTables[i], false);
            quadLookups[i] = BuildLookup(quads[i]);
            BuildQuadFast(quadLookups[i], quadFast[i]);
        }
    }
};

const Trees& AllTrees() {
    static const Trees trees;
    return trees;
}

// Built during start-up, before any decoder runs, so the music thread never builds them.
[[maybe_unused]] const Trees& gTrees = AllTrees();

}  // namespace

Lookup BuildLookup(const Tree& tree) {
    Lookup lookup;
    if (tree.nodes.empty()) return lookup;
    AddLevel(tree, 0, lookup.entries, lookup.rootBits);
    return lookup;
}

const Tree& PairTree(int index) { return AllTrees().pairs[index & 31]; }
const Lookup& PairLookup(int index) { return AllTrees().pairLookups[index & 31]; }
const PairFast& PairFastTable(int index) { return AllTrees().pairFast[index & 31]; }
const QuadFast& QuadFastTable(int index) { return AllTrees().quadFast[index & 1]; }
const Lookup& QuadLookup(int index) { return AllTrees().quadLookups[index & 1]; }
const Tree& QuadTree(int index) { return AllTrees().quads[index & 1]; }

}  // namespace mpeg_huffman
