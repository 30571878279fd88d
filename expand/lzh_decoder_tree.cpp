#include "lzh_decoder_tree.h"

#include <cstring>
#include <new>

#include "expand_errors.h"

namespace LzhDecoding {

namespace {

constexpr std::uint16_t Sentinel = 0xFFFF;

void SetAllWalks(LzhTree& tree) {
    for (unsigned n = 0; n < NodeCount; ++n) {
        SetWalkOf(tree, n);
    }
}

}  // namespace

void InitModel(LzhTree& tree) {
    for (unsigned s = 0; s < SymbolCount; ++s) {
        tree.Freq[s] = 1;
        tree.Child[s] = static_cast<std::uint16_t>(NodeCount + s);
        tree.Parent[NodeCount + s] = static_cast<std::uint16_t>(s);
    }
    unsigned i = 0;
    for (unsigned j = SymbolCount; j < NodeCount; ++j, i += 2) {
        tree.Freq[j] = static_cast<std::uint16_t>(tree.Freq[i] + tree.Freq[i + 1]);
        tree.Child[j] = static_cast<std::uint16_t>(i);
        tree.Parent[i] = static_cast<std::uint16_t>(j);
        tree.Parent[i + 1] = static_cast<std::uint16_t>(j);
    }
    tree.Freq[NodeCount] = Sentinel;
    tree.Parent[RootNode] = 0;
    SetAllWalks(tree);
}

void RebuildModel(LzhTree& tree) {
    unsigned j = 0;
    for (unsigned i = 0; i < NodeCount; ++i) {
        if (tree.Child[i] >= NodeCount) {
            tree.Freq[j] = static_cast<std::uint16_t>((tree.Freq[i] + 1u) / 2u);
            tree.Child[j] = tree.Child[i];
            ++j;
        }
    }

    unsigned i = 0;
    for (j = SymbolCount; j < NodeCount; ++j, i += 2) {
        const auto f = static_cast<std::uint16_t>(tree.Freq[i] + tree.Freq[i + 1]);
        // A new node goes above every node of equal weight.
        unsigned k = j - 1;
        while (f < tree.Freq[k]) {
            --k;
        }
        ++k;
        const std::size_t moved = (j - k) * sizeof(std::uint16_t);
        std::memmove(&tree.Freq[k + 1], &tree.Freq[k], moved);
        std::memmove(&tree.Child[k + 1], &tree.Child[k], moved);
        tree.Freq[k] = f;
        tree.Child[k] = static_cast<std::uint16_t>(i);
    }

    for (unsigned n = 0; n < NodeCount; ++n) {
        AdoptChildren(tree, n);
    }
    SetAllWalks(tree);
}

LzhTables AllocTables() {
    LzhTables tables;
    tables.Ring.reset(new (std::nothrow) std::uint8_t[RingAllocSize]);
    if (tables.Ring) {
        tables.Tree.reset(new (std::nothrow) LzhTree);
    }
    if (!tables.Ring || !tables.Tree) {
        tables.Ring.reset();
        throw NoMemoryForTables();
    }
    return tables;
}

}  // namespace LzhDecoding
