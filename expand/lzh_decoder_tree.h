#pragma once

#include <array>
#include <cstdint>

#include "lzh_format.h"

// The decoder's form of the adaptive Huffman model, shared with the packer's
// symbol writer: `freq`, `parent` and `child` change exactly as the plain
// model's (pack/plain_model.h), and the derived tables `depth`, `walk`,
// `rootWalk` and `nearRoot` with `rootCode` follow `child`, so that a decode
// step goes down two levels, or the first RootBits, with one lookup.
namespace LzhDecoding {

// Marks a `walk` entry whose first step already reaches a leaf.
constexpr std::uint16_t OneStepFlag = 0x8000;
// The leaf code or node of a `walk` entry.
constexpr std::uint16_t WalkTargetMask = 0x3FF;
static_assert(NodeCount + SymbolCount - 1 <= WalkTargetMask && WalkTargetMask < OneStepFlag);

// Bits of a code that one lookup from the root takes.
constexpr unsigned RootBits = 6;
// Where a `rootWalk` entry holds the number of bits it takes.
constexpr unsigned RootTakenShift = 12;

// Weights looked at together by the scan for a node's new place.
constexpr unsigned ScanWidth = 8;
// The entry of `parent` past those of the symbols, written when a leaf's
// non-existent second child would be: so that no branch decides it.
constexpr unsigned SpareParent = NodeCount + SymbolCount;

struct LzhTree {
    // Node weights; entry NodeCount is the sentinel 0xFFFF, and so are the
    // ScanWidth - 1 entries after it, which the scan may read past it.
    std::array<std::uint16_t, NodeCount + ScanWidth> freq;
    // parent[n] for a node n (the root's is 0); parent[NodeCount + s] is the
    // node that carries symbol s; then SpareParent.
    std::array<std::uint16_t, NodeCount + SymbolCount + 1> parent;
    // First child of an internal node; for a leaf, NodeCount + its symbol.
    std::array<std::uint16_t, NodeCount> child;
    // Levels below the root of each node (the root's is 0), so that a walk
    // up knows its end before its last parent is loaded.
    std::array<std::uint8_t, NodeCount> depth;
    // walk[2n + b] is child[child[n] + b] for an internal node n, and
    // child[n] | OneStepFlag for a leaf: from a node whose first child is f,
    // walk[2f + next two bits] is the `child` value two levels down, or the
    // leaf one level down.
    std::array<std::uint16_t, 2 * NodeCount> walk;
    // RootBits steps down from the root along the index's bits: the `child`
    // value reached, or the leaf reached before, with the bits taken from
    // RootTakenShift on.
    std::array<std::uint16_t, 1u << RootBits> rootWalk;
    // For the nodes down to RootBits below the root, which alone decide
    // rootWalk: the depth (0 for any other node) and the code leading there.
    std::array<std::uint8_t, NodeCount> nearRoot;
    std::array<std::uint8_t, NodeCount> rootCode;
};

// Builds the starting tree: leaves 0..313 in symbol order, weight 1 each,
// joined pairwise from node 314 up to the root.
void InitDecoderTree(LzhTree& tree) noexcept;

// Halves every leaf weight (rounding up) and builds the tree anew from the
// leaves in their present order.
void RebuildDecoderTree(LzhTree& tree) noexcept;

// The rest of an update from node on, once a node must move: out of line.
void UpdateWithMoves(LzhTree& tree, unsigned node) noexcept;

// Adds one to the weight of the leaf (NodeCount + symbol) and of each node
// above it, moving nodes so that the weights stay ordered; rebuilds first
// when the root weight has reached RebuildFreq.
inline void UpdateDecoderTree(LzhTree& tree, unsigned leafCode) {
    if (tree.freq[RootNode] == RebuildFreq) {
        RebuildDecoderTree(tree);
    }
    // Most updates move no node: they only add one all the way up.
    std::size_t c = tree.parent[leafCode];
    unsigned above = tree.depth[c];
    do {
        std::uint16_t* const weight = &tree.freq[c];
        const unsigned f = weight[0];
        // Its weight plus one would pass the node above it in the order.
        if (f >= weight[1]) {
            UpdateWithMoves(tree, static_cast<unsigned>(c));
            return;
        }
        weight[0] = static_cast<std::uint16_t>(f + 1);
        c = tree.parent[c];
    } while (above-- != 0);
}

}  // namespace LzhDecoding
