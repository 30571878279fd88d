#pragma once

#include <array>
#include <cstdint>

#include "lzh_format.h"

// The adaptive Huffman model of the LZHUF format in its plain form, the
// reference for the others: the decoder's form of the tree
// (expand/lzh_decoder_tree.h), which the encoder sends its symbols with as
// well, changes by the same steps, and the tests hold the two to each
// other. The launcher does not link this model.
//
// Contract:
// - The model is a plain struct, `PlainModel`, that the caller owns and
//   passes by reference; this header keeps no state of its own. Each user
//   obtains its own.
// - `InitPlainModel` gives the starting tree. After every coded symbol, the
//   coder calls `UpdatePlainModel` with that symbol, and with nothing else;
//   `RebuildPlainModel` runs only from inside `UpdatePlainModel` (when the
//   root weight has reached `RebuildFreq`) and is public only for tests.
// - Symbols are 0..255 for literal bytes and 256..313 for matches of length
//   symbol - 253. Passing any other symbol to `UpdatePlainModel` is outside
//   the contract.
// - Coding a symbol s with the current tree: its leaf node is
//   `parent[NodeCount + s]`. Walk from that leaf up through `parent` until
//   the root, `RootNode`, is reached. At each node n below the root, the bit
//   is 1 when n is the second child of `parent[n]` (n == `child[parent[n]]`
//   + 1) and 0 when it is the first; the first child always sits at an even
//   index, so the bit is also n & 1. The walk yields the bits from the last
//   (next to the leaf) to the first (next to the root); the decoder reads
//   them from the root down. Codes are 8 or 9 bits long in the starting
//   tree and change length as the weights change.
// - Between updates, the tree invariants hold: `freq`[0..626] never
//   decreases with the index, the two children of an internal node sit at
//   adjacent indices below it, each internal node weighs the sum of its
//   children, and the root stays at `RootNode`.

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
// leaves in their present order.
void RebuildPlainModel(PlainModel& model);
