#include "lzh_model.h"

#include <cstring>

namespace {

constexpr std::uint16_t LeafBase = NodeCount;
constexpr std::uint16_t Sentinel = 0xFFFF;

// How many values of the upper 6 distance bits have a prefix code of each
// length 3..8; the values take their codes in ascending order.
constexpr std::array<int, 6> DistValuesPerLength = {1, 3, 8, 12, 24, 16};
constexpr int ShortestDistCode = 3;

struct DistTables {
    std::array<std::uint8_t, 256> high{};
    std::array<std::uint8_t, 256> length{};
};

// Each value v owns 2^(8 - L) consecutive entries, L being its code length,
// so that indexing by the next 8 stream bits finds v whatever follows its code.
constexpr DistTables BuildDistTables() {
    DistTables tables;
    int entry = 0;
    int value = 0;
    for (int l = 0; l < static_cast<int>(DistValuesPerLength.size()); ++l) {
        const int codeLength = ShortestDistCode + l;
        for (int n = 0; n < DistValuesPerLength[static_cast<std::size_t>(l)]; ++n, ++value) {
            for (int run = 0; run < (1 << (8 - codeLength)); ++run, ++entry) {
                tables.high[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(value);
                tables.length[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(codeLength);
            }
        }
    }
    return tables;
}

constexpr DistTables Dist = BuildDistTables();
static_assert(Dist.high[0x1F] == 0 && Dist.high[0x20] == 1 && Dist.high[0x50] == 4 &&
              Dist.high[0x90] == 12 && Dist.high[0xC0] == 24 && Dist.high[0xF0] == 48 &&
              Dist.high[0xFF] == 63 && Dist.length[0xFF] == 8);

// Points the children of node at it as their parent.
void AdoptChildren(LzhModel& model, std::uint16_t node) {
    const std::uint16_t child = model.Child[node];
    model.Parent[child] = node;
    if (child < LeafBase) {
        model.Parent[child + 1u] = node;
    }
}

}  // namespace

const std::array<std::uint8_t, 256> DistHighTable = Dist.high;
const std::array<std::uint8_t, 256> DistLenTable = Dist.length;

void InitModel(LzhModel& model) {
    for (std::uint16_t s = 0; s < SymbolCount; ++s) {
        model.Freq[s] = 1;
        model.Child[s] = static_cast<std::uint16_t>(LeafBase + s);
        model.Parent[LeafBase + s] = s;
    }
    std::uint16_t i = 0;
    for (std::uint16_t j = SymbolCount; j < NodeCount; ++j, i = static_cast<std::uint16_t>(i + 2)) {
        model.Freq[j] = static_cast<std::uint16_t>(model.Freq[i] + model.Freq[i + 1u]);
        model.Child[j] = i;
        model.Parent[i] = j;
        model.Parent[i + 1u] = j;
    }
    model.Freq[NodeCount] = Sentinel;
    model.Parent[RootNode] = 0;
}

void RebuildModel(LzhModel& model) {
    std::uint16_t j = 0;
    for (std::uint16_t i = 0; i < NodeCount; ++i) {
        if (model.Child[i] >= LeafBase) {
            model.Freq[j] = static_cast<std::uint16_t>((model.Freq[i] + 1u) / 2u);
            model.Child[j] = model.Child[i];
            ++j;
        }
    }

    std::uint16_t i = 0;
    for (j = SymbolCount; j < NodeCount; ++j, i = static_cast<std::uint16_t>(i + 2)) {
        const auto f = static_cast<std::uint16_t>(model.Freq[i] + model.Freq[i + 1u]);
        // A new node goes above every node of equal weight.
        std::uint16_t k = static_cast<std::uint16_t>(j - 1);
        while (f < model.Freq[k]) {
            --k;
        }
        ++k;
        const std::size_t moved = static_cast<std::size_t>(j - k) * sizeof(std::uint16_t);
        std::memmove(&model.Freq[k + 1u], &model.Freq[k], moved);
        std::memmove(&model.Child[k + 1u], &model.Child[k], moved);
        model.Freq[k] = f;
        model.Child[k] = i;
    }

    for (std::uint16_t n = 0; n < NodeCount; ++n) {
        AdoptChildren(model, n);
    }
}

void UpdateModel(LzhModel& model, int symbol) {
    if (model.Freq[RootNode] == RebuildFreq) {
        RebuildModel(model);
    }
    std::uint16_t c = model.Parent[static_cast<std::size_t>(LeafBase + symbol)];
    do {
        const auto k = static_cast<std::uint16_t>(model.Freq[c] + 1u);
        model.Freq[c] = k;
        if (k > model.Freq[c + 1u]) {
            // Move the node to the top of the run that shared its old weight.
            const auto l = static_cast<std::uint16_t>(TopOfRunBelow(model.Freq.data(), c + 1u, k));
            model.Freq[c] = model.Freq[l];
            model.Freq[l] = k;
            const std::uint16_t a = model.Child[c];
            model.Child[c] = model.Child[l];
            model.Child[l] = a;
            AdoptChildren(model, l);
            AdoptChildren(model, c);
            c = l;
        }
        c = model.Parent[c];
    } while (c != 0);
}
