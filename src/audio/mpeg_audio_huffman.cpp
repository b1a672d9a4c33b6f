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

struct Trees {
    Tree pairs[32];
    Tree quads[2];
    Trees() {
        for (int i = 0; i < 32; ++i) pairs[i] = BuildTree(kPairTables[i], true);
        for (int i = 0; i < 2; ++i) quads[i] = BuildTree(kQuadTables[i], false);
    }
};

const Trees& AllTrees() {
    static const Trees trees;
    return trees;
}

// Built during start-up, before any decoder runs, so the music thread never builds them.
[[maybe_unused]] const Trees& gTrees = AllTrees();

}  // namespace

const Tree& PairTree(int index) { return AllTrees().pairs[index & 31]; }
const Tree& QuadTree(int index) { return AllTrees().quads[index & 1]; }

}  // namespace mpeg_huffman
