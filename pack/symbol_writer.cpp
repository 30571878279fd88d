#include "symbol_writer.h"

#include <cstddef>

namespace {

constexpr int DistanceLowBits = 6;
constexpr int DistanceHighValues = 64;

struct DistanceCodes {
    std::array<std::uint32_t, DistanceHighValues> code{};
    std::array<int, DistanceHighValues> length{};
};

// The prefix code of upper bits v is the top L bits of the first decoding
// table index that decodes to v.
DistanceCodes MakeDistanceCodes() {
    DistanceCodes codes;
    for (int index = 255; index >= 0; --index) {
        const auto i = static_cast<std::size_t>(index);
        const int length = DistLenTable[i];
        const std::size_t value = DistHighTable[i];
        codes.code[value] = static_cast<std::uint32_t>(index >> (8 - length));
        codes.length[value] = length;
    }
    return codes;
}

const DistanceCodes Distance = MakeDistanceCodes();

}  // namespace

const std::array<int, 64> DistanceCosts = [] {
    std::array<int, DistanceHighValues> costs{};
    for (std::size_t value = 0; value < costs.size(); ++value) {
        costs[value] = Distance.length[value] + DistanceLowBits;
    }
    return costs;
}();

SymbolWriter::SymbolWriter(BitWriter& bits) : bits_(bits), tree_(std::make_unique<LzhDecoding::LzhTree>()) {
    LzhDecoding::InitDecoderTree(*tree_);
}

void SymbolWriter::PutSymbol(int symbol) {
    // The walk up from the leaf yields the bits nearest the leaf first; they
    // are gathered in 32-bit words, bit k of the path at bit k, so that the
    // words sent from the top put the root's bit first. The leaf's depth
    // counts the walk's levels, so that its end is known from its start.
    const LzhDecoding::LzhTree& tree = *tree_;
    const unsigned leafCode = static_cast<unsigned>(NodeCount + symbol);
    unsigned node = tree.parent[leafCode];
    const int length = tree.depth[node];
    std::array<std::uint32_t, (NodeCount + 31) / 32> words;
    std::uint32_t word = 0;
    for (int level = 0; level < length;) {
        word |= (node & 1u) << (level % 32);
        node = tree.parent[node];
        ++level;
        if (level % 32 == 0) {
            words[static_cast<std::size_t>(level / 32 - 1)] = word;
            word = 0;
        }
    }
    bits_.PutBits(word, length % 32);
    for (int full = length / 32 - 1; full >= 0; --full) {
        bits_.PutBits(words[static_cast<std::size_t>(full)], 32);
    }
    LzhDecoding::UpdateDecoderTree(*tree_, leafCode);
}

void SymbolWriter::PutDistance(int distance) {
    const auto d = static_cast<std::uint32_t>(distance - 1);
    const std::size_t high = d >> DistanceLowBits;
    bits_.PutBits(Distance.code[high] << DistanceLowBits | (d & 0x3F), Distance.length[high] + DistanceLowBits);
}

void SymbolWriter::PutSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        PutSymbol(step.symbol);
        if (step.distance != 0) {
            PutDistance(step.distance);
        }
    }
}

void SymbolWriter::Costs(SymbolCosts& costs) const {
    for (std::size_t symbol = 0; symbol < costs.size(); ++symbol) {
        costs[symbol] = tree_->depth[tree_->parent[NodeCount + symbol]];
    }
}
