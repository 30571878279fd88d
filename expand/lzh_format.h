#pragma once

#include <array>
#include <cstdint>

// The fixed facts of the LZHUF format that the decoder and the packer share:
// the window and match lengths, the symbols and the tree's size, and the
// prefix code of the distances' upper bits.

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
// leaf in a tree's `child` and a symbol's entry in its `parent`.
constexpr int NodeCount = 2 * SymbolCount - 1;
constexpr int RootNode = NodeCount - 1;
// Root weight at which the model is rebuilt with halved weights.
constexpr std::uint16_t RebuildFreq = 0x8000;

static_assert(RingFill == 4036 && SymbolCount == 314 && NodeCount == 627);

// Distance decoding, indexed by the first 8 bits of a distance code: the
// upper 6 bits of the distance, and the length in bits (3..8) of their
// prefix code. An encoder finds the prefix code of upper bits v as the top
// DistLenTable[i] bits of the first index i whose DistHighTable entry is v.
extern const std::array<std::uint8_t, 256> DistHighTable;
extern const std::array<std::uint8_t, 256> DistLenTable;
