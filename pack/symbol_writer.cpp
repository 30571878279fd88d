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

SymbolWriter::SymbolWriter(BitWriter& bits) : bits_(bits) { InitPlainModel(model_); }

void SymbolWriter::PutSymbol(int symbol) {
    // The walk up from the leaf yields the bits nearest the leaf first; they
    // are gathered in 32-bit words, bit k of the path at bit k, so that the
    // words sent from the top put the root's bit first.
    std::array<std::uint32_t, (NodeCount + 31) / 32> words;
    std::uint32_t word = 0;
    int length = 0;
    for (int node = model_.parent[static_cast<std::size_t>(NodeCount + symbol)]; node != RootNode;
         node = model_.parent[static_cast<std::size_t>(node)]) {
        word |= static_cast<std::uint32_t>(node & 1) << (length % 32);
        ++length;
        if (length % 32 == 0) {
            words[static_cast<std::size_t>(length / 32 - 1)] = word;
            word = 0;
        }
    }
    bits_.PutBits(word, length % 32);
    for (int full = length / 32 - 1; full >= 0; --full) {
        bits_.PutBits(words[static_cast<std::size_t>(full)], 32);
    }
    UpdatePlainModel(model_, symbol);
}

void SymbolWriter::PutDistance(int distance) {
    const auto d = static_cast<std::uint32_t>(distance - 1);
    const std::size_t high = d >> DistanceLowBits;
    bits_.PutBits(Distance.code[high] << DistanceLowBits | (d & 0x3F), Distance.length[high] + DistanceLowBits);
}

void SymbolWriter::PutBlock(const std::uint8_t* bytes, const StepBlock& block) {
    std::size_t position = block.start;
    for (const Step& step : block.steps) {
        if (step.length == 1) {
            PutSymbol(bytes[position]);
        } else {
            PutSymbol(MatchSymbol(step.length));
            PutDistance(step.distance);
        }
        position += static_cast<std::size_t>(step.length);
    }
}

void SymbolWriter::Costs(SymbolCosts& costs) const {
    std::array<int, NodeCount> depth{};
    // Children sit below their parent, so a downward scan sees every parent
    // before its children.
    for (int node = RootNode; node >= 0; --node) {
        const auto n = static_cast<std::size_t>(node);
        const int child = model_.child[n];
        if (child >= NodeCount) {
            costs[static_cast<std::size_t>(child - NodeCount)] = depth[n];
        } else {
            depth[static_cast<std::size_t>(child)] = depth[n] + 1;
            depth[static_cast<std::size_t>(child + 1)] = depth[n] + 1;
        }
    }
}
