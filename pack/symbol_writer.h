#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "lzh_decoder_tree.h"
#include "parse_step.h"

// Code length in bits of every symbol (literals 0..255, then the match
// lengths 3..60) under the adaptive model as it stands at some point.
using SymbolCosts = std::array<int, SymbolCount>;

// Bits that a match distance costs, by the value of its upper 6 bits; the
// same under every model.
extern const std::array<int, 64> DistanceCosts;

// Bits that a match distance (1..4096) costs.
inline int DistanceCost(int distance) { return DistanceCosts[static_cast<std::size_t>(distance - 1) >> 6]; }

// Sends symbols as their paths in the adaptive tree and distances in their
// prefix code, and keeps the model in step with the decoder's. The model is
// the decoder's own form of the tree, whose depths give each code's length
// before its walk up starts.
class SymbolWriter {
public:
    explicit SymbolWriter(BitWriter& bits);

    // Sends the symbol's path from the root, then updates the model.
    void PutSymbol(int symbol);

    // Sends a match distance (1..4096) as the value d = distance - 1: the
    // prefix code of its upper 6 bits, then its lower 6 bits.
    void PutDistance(int distance);

    // Sends `steps` in order.
    void PutSteps(const std::vector<Step>& steps);

    // The current code length of every symbol: its leaf's depth.
    void Costs(SymbolCosts& costs) const;

private:
    BitWriter& bits_;
    std::unique_ptr<LzhDecoding::LzhTree> tree_;
};
