#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "lzh_model.h"

// The decoder's own form of the adaptive Huffman model. It holds the tree of
// `LzhModel` (lzh_model.h), changed by exactly the same steps, plus a table
// that lets a decode step go down two levels of the tree with one lookup.
//
// Contract:
// - `InitModel` gives the starting tree; `UpdateModel` runs after every
//   decoded symbol with that symbol's leaf code (NodeCount + symbol), and
//   rebuilds first when the root weight has reached `RebuildFreq`.
// - Between updates, `Freq`, `Parent` and `Child` are those of `LzhModel`
//   after the same symbols, and `Walk` matches `Child` (see below).
// - A leaf code passed to `UpdateModel` must be NodeCount..NodeCount + 313.
namespace LzhDecoding {

// Marks a `Walk` entry whose first step already reaches a leaf.
constexpr std::uint16_t OneStepFlag = 0x8000;
// The leaf code or node of a `Walk` entry.
constexpr std::uint16_t WalkTargetMask = 0x3FF;
static_assert(NodeCount + SymbolCount - 1 <= WalkTargetMask && WalkTargetMask < OneStepFlag);

struct LzhTree {
    // Node weights; entry NodeCount is the sentinel 0xFFFF.
    std::array<std::uint16_t, NodeCount + 1> Freq;
    // Parent[n] for a node n (the root's is 0); Parent[NodeCount + s] is the
    // node that carries symbol s.
    std::array<std::uint16_t, NodeCount + SymbolCount> Parent;
    // First child of an internal node; for a leaf, NodeCount + its symbol.
    std::array<std::uint16_t, NodeCount> Child;
    // Two steps down from node n, taking bit b second: Walk[2n + b] is
    // Child[Child[n] + b] when n is internal, and Child[n] | OneStepFlag
    // when n is a leaf (the second bit is then not part of the code). So
    // from a node whose first child is f, Walk[2f + (two next bits)] is the
    // Child value two levels down, or the leaf reached one level down.
    std::array<std::uint16_t, 2 * NodeCount> Walk;
};

// Builds the starting tree: leaves 0..313 in symbol order, weight 1 each,
// joined pairwise from node 314 up to the root.
void InitModel(LzhTree& tree);

// Halves every leaf weight (rounding up) and builds the tree anew from the
// leaves in their present order.
void RebuildModel(LzhTree& tree);

// Points the children of node at it as their parent.
inline void AdoptChildren(LzhTree& tree, unsigned node) {
    const unsigned child = tree.Child[node];
    tree.Parent[child] = static_cast<std::uint16_t>(node);
    if (child < NodeCount) {
        tree.Parent[child + 1] = static_cast<std::uint16_t>(node);
    }
}

// Sets the two walk entries of node from its children.
inline void SetWalkOf(LzhTree& tree, unsigned node) {
    const unsigned child = tree.Child[node];
    if (child >= NodeCount) {
        const auto leaf = static_cast<std::uint16_t>(child | OneStepFlag);
        tree.Walk[2 * node] = leaf;
        tree.Walk[2 * node + 1] = leaf;
    } else {
        tree.Walk[2 * node] = tree.Child[child];
        tree.Walk[2 * node + 1] = tree.Child[child + 1];
    }
}

// After Child[node] has changed: the walk entries of node, and the one of
// its parent that leads through node.
inline void RefreshWalk(LzhTree& tree, unsigned node) {
    SetWalkOf(tree, node);
    tree.Walk[2u * tree.Parent[node] + (node & 1)] = tree.Child[node];
}

// The node c, whose weight is to become k, changes places with the highest
// node l that weighs less than k, the top of the run that shared c's old
// weight (the sentinel ends the scan); returns l, which now weighs k.
inline unsigned MoveUp(LzhTree& tree, unsigned c, std::uint16_t k) {
    unsigned l = c + 1;
    while (k > tree.Freq[l + 1]) {
        ++l;
    }
    tree.Freq[c] = tree.Freq[l];
    tree.Freq[l] = k;
    const std::uint16_t a = tree.Child[c];
    tree.Child[c] = tree.Child[l];
    tree.Child[l] = a;
    AdoptChildren(tree, l);
    AdoptChildren(tree, c);
    RefreshWalk(tree, l);
    RefreshWalk(tree, c);
    return l;
}

// Adds one to the weight of the leaf and of each node above it, moving nodes
// so that the weights stay ordered; rebuilds first when the root weight has
// reached RebuildFreq.
inline void UpdateModel(LzhTree& tree, unsigned leafCode) {
    if (tree.Freq[RootNode] == RebuildFreq) {
        RebuildModel(tree);
    }
    unsigned c = tree.Parent[leafCode];
    do {
        const auto k = static_cast<std::uint16_t>(tree.Freq[c] + 1u);
        if (k > tree.Freq[c + 1]) {
            c = MoveUp(tree, c, k);
        } else {
            tree.Freq[c] = k;
        }
        c = tree.Parent[c];
    } while (c != 0);
}

// The decoder's tables for one decode: the window and the tree.
struct LzhTables {
    std::unique_ptr<std::uint8_t[]> Ring;
    std::unique_ptr<LzhTree> Tree;
};

// Bytes obtained for the window; only positions 0..RingSize - 1 are used.
constexpr std::size_t RingAllocSize = RingSize + MaxMatch - 1;

// Obtains the window, then the tree, without throwing, so that a shortage
// gets this subsystem's own message: raises ElzhException "Cannot get memory
// for dictionary tables" (after giving back the window) when either fails.
LzhTables AllocTables();

}  // namespace LzhDecoding
