#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "lzh_format.h"

// The decoder's form of the adaptive Huffman model. It holds the tree of the
// packer's plain model (pack/plain_model.h), changed by exactly the same
// steps, plus a table that lets a decode step go down two levels of the tree
// with one lookup, and one for the first RootBits levels from the root.
//
// Contract:
// - `InitDecoderTree` gives the starting tree; `UpdateDecoderTree` runs
//   after every decoded symbol with that symbol's leaf code (NodeCount +
//   symbol), and rebuilds first when the root weight has reached
//   `RebuildFreq`.
// - Between updates, `freq`, `parent` and `child` are those of the plain
//   model after the same symbols, and `depth`, `walk`, `rootWalk`,
//   `nearRoot` and `rootCode` match `child` (see below).
// - A leaf code passed to `UpdateDecoderTree` must be NodeCount..NodeCount +
//   313.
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
    // up counts its levels: its end is then known before its last parent
    // is loaded. A move nearly always swaps nodes of one depth; only when
    // the two differ do the nodes under them get theirs afresh.
    std::array<std::uint8_t, NodeCount> depth;
    // Two steps down from node n, taking bit b second: walk[2n + b] is
    // child[child[n] + b] when n is internal, and child[n] | OneStepFlag
    // when n is a leaf (the second bit is then not part of the code). So
    // from a node whose first child is f, walk[2f + (two next bits)] is the
    // `child` value two levels down, or the leaf reached one level down.
    std::array<std::uint16_t, 2 * NodeCount> walk;
    // RootBits steps down from the root, taking the bits of the index first
    // to last: the `child` value of the node reached, or the leaf reached
    // before, with the number of bits that takes from RootTakenShift on.
    std::array<std::uint16_t, 1u << RootBits> rootWalk;
    // For the nodes down to RootBits below the root, which alone decide
    // rootWalk: the depth (1..RootBits; 0 for any other node) and the bits
    // of the code that leads to it. When a move changes one of them, the
    // entries below it are set afresh.
    std::array<std::uint8_t, NodeCount> nearRoot;
    std::array<std::uint8_t, NodeCount> rootCode;
};

// Builds the starting tree: leaves 0..313 in symbol order, weight 1 each,
// joined pairwise from node 314 up to the root.
void InitDecoderTree(LzhTree& tree) noexcept;

// Halves every leaf weight (rounding up) and builds the tree anew from the
// leaves in their present order.
void RebuildDecoderTree(LzhTree& tree) noexcept;

// The rest of an update from node on, once that node's weight plus one would
// pass the node above it in the order: the update with its moves, out of
// line.
void UpdateWithMoves(LzhTree& tree, unsigned node) noexcept;

// Adds one to the weight of the leaf and of each node above it, moving nodes
// so that the weights stay ordered; rebuilds first when the root weight has
// reached RebuildFreq.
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

// The decoder's tables for one decode: the window and the tree.
struct LzhTables {
    std::unique_ptr<std::uint8_t[]> window;
    std::unique_ptr<LzhTree> tree;
};

// The window is one run of memory rather than a ring of RingSize bytes: the
// RingSize bytes written last stand right before the write position, so that
// no copy wraps. The write position moves on until fewer than WindowRoom
// bytes are left after it; then the last RingSize bytes move back to the
// start.
constexpr std::size_t WindowSize = 4 * RingSize;
// Room for a whole match after the write position, in pieces of 16 bytes.
constexpr std::size_t WindowRoom = 64;
static_assert(WindowRoom >= MaxMatch && WindowRoom % 16 == 0);

// Obtains the window, then the tree, without throwing, so that a shortage
// gets this subsystem's own message: raises ElzhException "Cannot get memory
// for dictionary tables" (after giving back the window) when either fails.
LzhTables AllocTables();

}  // namespace LzhDecoding
