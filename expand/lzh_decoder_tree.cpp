#include "lzh_decoder_tree.h"

#include <cstring>
#include <new>

#include "expand_errors.h"

namespace LzhDecoding {

namespace {

constexpr std::uint16_t LeafBase = NodeCount;
constexpr std::uint16_t Sentinel = 0xFFFF;

// Points the children of node at it as their parent.
void AdoptChildren(LzhTree& tree, unsigned node) {
    const unsigned child = tree.Child[node];
    tree.Parent[child] = static_cast<std::uint16_t>(node);
    if (child < LeafBase) {
        tree.Parent[child + 1] = static_cast<std::uint16_t>(node);
    }
}

// Sets the two walk entries of node from its children.
void SetWalkOf(LzhTree& tree, unsigned node) {
    const unsigned child = tree.Child[node];
    if (child >= LeafBase) {
        const auto leaf = static_cast<std::uint16_t>(child | OneStepFlag);
        tree.Walk[2 * node] = leaf;
        tree.Walk[2 * node + 1] = leaf;
    } else {
        tree.Walk[2 * node] = tree.Child[child];
        tree.Walk[2 * node + 1] = tree.Child[child + 1];
    }
}

// After Child[node] has changed: the walk entries of node, and the one of
// its parent that leads through node.
void RefreshWalk(LzhTree& tree, unsigned node) {
    SetWalkOf(tree, node);
    tree.Walk[2u * tree.Parent[node] + (node & 1)] = tree.Child[node];
}

void SetAllWalks(LzhTree& tree) {
    for (unsigned n = 0; n < NodeCount; ++n) {
        SetWalkOf(tree, n);
    }
}

}  // namespace

void InitModel(LzhTree& tree) {
    for (unsigned s = 0; s < SymbolCount; ++s) {
        tree.Freq[s] = 1;
        tree.Child[s] = static_cast<std::uint16_t>(LeafBase + s);
        tree.Parent[LeafBase + s] = static_cast<std::uint16_t>(s);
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
        if (tree.Child[i] >= LeafBase) {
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

void UpdateModel(LzhTree& tree, unsigned leafCode) {
    if (tree.Freq[RootNode] == RebuildFreq) {
        RebuildModel(tree);
    }
    unsigned c = tree.Parent[leafCode];
    do {
        const auto k = static_cast<std::uint16_t>(tree.Freq[c] + 1u);
        if (k > tree.Freq[c + 1]) {
            // Move the node to the top of the run that shared its old weight;
            // the sentinel ends the scan.
            unsigned l = c + 1;
            while (k > tree.Freq[l + 1]) {
                ++l;
            }
            tree.Freq[c] = tree.Freq[l];
            tree.Freq[l] = k;
            const std::uint16_t a = tree.Child[c];
            tree.Child[c] = tree.Child[l];
            tree.Child[l] = a;
            AdoptChildren(tree, l);
            AdoptChildren(tree, c);
            RefreshWalk(tree, l);
            RefreshWalk(tree, c);
            c = l;
        } else {
            tree.Freq[c] = k;
        }
        c = tree.Parent[c];
    } while (c != 0);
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
