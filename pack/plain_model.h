#pragma once

#include <array>
#include <cstdint>

#include "lzh_format.h"

// The LZHUF adaptive Huffman model in its plain form: the reference that
// the decoder's form of the tree (expand/lzh_decoder_tree.h), which the
// encoder sends with too, is tested against. The launcher does not link it.
//
// The caller owns each model. InitPlainModel gives the starting tree; after
// each coded symbol (0..255 a literal, 256..313 a match of length
// symbol - 253, nothing else) the coder calls UpdatePlainModel with it.
// Symbol s is coded by walking from its leaf, parent[NodeCount + s], up to
// RootNode: each node n below the root gives the bit n & 1 (1 for the second
// child; first children sit at even indices), the bit next to the leaf
// first, while the decoder reads from the root down.
// Between updates, freq[0..NodeCount - 1] never decreases with the index,
// the two children of an internal node sit side by side below it and sum to
// its weight, and the root stays at RootNode.

struct PlainModel {
    // Node weights; entry NodeCount is a sentinel holding 0xFFFF that stops
    // the reordering scan of `UpdatePlainModel`.
    std::array<std::uint16_t, NodeCount + 1> freq;
    // parent[n] for a node n (the root's is 0); parent[NodeCount + s] is the
    // leaf that carries symbol s.
    std::array<std::uint16_t, NodeCount + SymbolCount> parent;
    // First child of an internal node (the second is child[n] + 1); for a
    // leaf, NodeCount + its symbol.
    std::array<std::uint16_t, NodeCount> child;
};

// Builds the starting tree: leaves 0..313 in symbol order, weight 1 each,
// joined pairwise from node 314 up to the root.
void InitPlainModel(PlainModel& model);

// Adds one to the weight of symbol's leaf and of each node above it, moving
// nodes so that the weights stay ordered; rebuilds first when the root
// weight has reached RebuildFreq.
void UpdatePlainModel(PlainModel& model, int symbol);

// Halves every leaf weight (rounding up) and builds the tree anew from the
// leaves in their present order. Only UpdatePlainModel calls it; public for
// the tests.
void RebuildPlainModel(PlainModel& model);
