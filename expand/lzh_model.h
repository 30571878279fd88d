#pragma once

#include <array>
#include <cstdint>

// The adaptive Huffman model of the LZHUF format in its plain form, as the
// encoder uses it. The decoder keeps the same tree in a form of its own
// (lzh_decoder_tree.h) that it changes by the same steps; the tests hold
// the two to each other.
//
// Contract:
// - The model is a plain struct, `LzhModel`, that the caller owns and passes
//   by reference; this header keeps no state of its own. Each user obtains
//   its own.
// - `InitModel` gives the starting tree. After every coded symbol, the coder
//   calls `UpdateModel` with that symbol, and with nothing else; `RebuildModel` runs only from inside `UpdateModel` (when the
//   root weight has reached `RebuildFreq`) and is public only for tests.
// - Symbols are 0..255 for literal bytes and 256..313 for matches of length
//   symbol - 253. Passing any other symbol to `UpdateModel` is outside the
//   contract.
// - Coding a symbol s with the current tree: its leaf node is
//   `Parent[NodeCount + s]`. Walk from that leaf up through `Parent` until the
//   root, `RootNode`, is reached. At each node n below the root, the bit is 1
//   when n is the second child of `Parent[n]` (n == `Child[Parent[n]]` + 1)
//   and 0 when it is the first; the first child always sits at an even
//   index, so the bit is also n & 1. The walk yields the bits from the last
//   (next to the leaf) to the first (next to the root); the decoder reads
//   them from the root down. Codes are 8 or 9 bits long in the starting
//   tree and change length as the weights change.
// - Between updates, the tree invariants hold: `Freq`[0..626] never
//   decreases with the index, the two children of an internal node sit at
//   adjacent indices below it, each internal node weighs the sum of its
//   children, and the root stays at `RootNode`.

// Window size; window positions are taken modulo this.
constexpr int RingSize = 4096;
// Longest match.
constexpr int MaxMatch = 60;
// A match symbol s stands for a length of s - 255 + MatchThreshold.
constexpr int MatchThreshold = 2;
// Window bytes preset to spaces, and the first write position.
constexpr int RingFill = RingSize - MaxMatch;
// Shortest match.
constexpr int MinMatch = MatchThreshold + 1;
// The symbol of a match of `length` bytes (MinMatch..MaxMatch), and the
// length of a match symbol (256..SymbolCount - 1).
constexpr int MatchSymbol(int length) { return length - MinMatch + 256; }
constexpr int MatchLength(int symbol) { return symbol - 256 + MinMatch; }
// Literal bytes 0..255, then matches of length 3..60.
constexpr int SymbolCount = 256 - MatchThreshold + MaxMatch;
// Nodes in the tree (313 internal, 314 leaves); also the base that marks a
// leaf in `Child` and a symbol's entry in `Parent`.
constexpr int NodeCount = 2 * SymbolCount - 1;
constexpr int RootNode = NodeCount - 1;
// Root weight at which the model is rebuilt with halved weights.
constexpr std::uint16_t RebuildFreq = 0x8000;

static_assert(RingFill == 4036 && SymbolCount == 314 && NodeCount == 627);

struct LzhModel {
    // Node weights; entry NodeCount is a sentinel holding 0xFFFF that stops
    // the reordering scan of `UpdateModel`.
    std::array<std::uint16_t, NodeCount + 1> Freq;
    // Parent[n] for a node n (the root's is 0); Parent[NodeCount + s] is the
    // leaf that carries symbol s.
    std::array<std::uint16_t, NodeCount + SymbolCount> Parent;
    // First child of an internal node (the second is Child[n] + 1); for a
    // leaf, NodeCount + its symbol.
    std::array<std::uint16_t, NodeCount> Child;
};

// Builds the starting tree: leaves 0..313 in symbol order, weight 1 each,
// joined pairwise from node 314 up to the root.
void InitModel(LzhModel& model);

// Adds one to the weight of symbol's leaf and of each node above it, moving
// nodes so that the weights stay ordered; rebuilds first when the root
// weight has reached RebuildFreq.
void UpdateModel(LzhModel& model, int symbol);

// Halves every leaf weight (rounding up) and builds the tree anew from the
// leaves in their present order.
void RebuildModel(LzhModel& model);

// Where UpdateModel moves a node whose weight becomes k: the highest node
// from `first` on that weighs less than k, given that `first` does. `freq`
// holds NodeCount ordered weights and the sentinel 0xFFFF after them. The
// search goes in steps that double, then by halving: a run of equal weights
// can be hundreds of nodes long, as in the starting tree.
inline unsigned TopOfRunBelow(const std::uint16_t* freq, unsigned first, std::uint16_t k) {
    unsigned below = first;
    unsigned notBelow = first;
    for (unsigned step = 1;; step *= 2) {
        notBelow = below + step < NodeCount ? below + step : NodeCount;
        if (k <= freq[notBelow]) {
            break;
        }
        below = notBelow;
    }
    // freq[below] < k <= freq[notBelow]
    while (notBelow - below > 1) {
        const unsigned middle = below + (notBelow - below) / 2;
        if (k > freq[middle]) {
            below = middle;
        } else {
            notBelow = middle;
        }
    }
    return below;
}

// Distance decoding, indexed by the first 8 bits of a distance code: the
// upper 6 bits of the distance, and the length in bits (3..8) of their
// prefix code. An encoder finds the prefix code of upper bits v as the top
// DistLenTable[i] bits of the first index i whose DistHighTable entry is v.
extern const std::array<std::uint8_t, 256> DistHighTable;
extern const std::array<std::uint8_t, 256> DistLenTable;
