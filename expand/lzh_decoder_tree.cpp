#include "lzh_decoder_tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "expand_errors.h"

namespace LzhDecoding {

namespace {

// Above every weight: ends the scan for a moved node's place.
constexpr std::uint16_t Sentinel = 0xFFFF;

// Points the children of node at it as their parent.
void AdoptChildren(LzhTree& tree, unsigned node) {
    const unsigned child = tree.Child[node];
    tree.Parent[child] = static_cast<std::uint16_t>(node);
    tree.Parent[child < NodeCount ? child + 1 : SpareParent] = static_cast<std::uint16_t>(node);
}

// Sets the two walk entries of node from its children.
void SetWalkOf(LzhTree& tree, unsigned node) {
    const unsigned child = tree.Child[node];
    if (child >= NodeCount) {
        const auto leaf = static_cast<std::uint16_t>(child | OneStepFlag);
        tree.Walk[2 * node] = leaf;
        tree.Walk[2 * node + 1] = leaf;
    } else {
        tree.Walk[2 * node] = tree.Child[child];
        tree.Walk[2 * node + 1] = tree.Child[child + 1];
    }
}

// After the contents of a node have changed: the walk entry of its parent
// that leads through it.
void RefreshParentWalk(LzhTree& tree, unsigned node) {
    tree.Walk[2u * tree.Parent[node] + (node & 1)] = tree.Child[node];
}

// The node c, whose weight is to become k, changes places with the highest
// node l that weighs less than k, the top of the run that shared c's old
// weight (the sentinel ends the scan); returns l, which now weighs k. A
// node's walk entries describe its own subtree, so they move with it.
unsigned MoveUp(LzhTree& tree, unsigned c, std::uint16_t k) {
    unsigned l = c + 1;
    // The weights are ordered, so the ones below k among the next few are
    // the first of them: counting them, without a branch, finds the end of
    // the run in most cases at once.
    unsigned below = 0;
    do {
        l += below;
        const std::uint16_t* const next = &tree.Freq[l + 1];
        below = 0;
        for (unsigned n = 0; n < ScanWidth; ++n) {
            below += k > next[n] ? 1u : 0u;
        }
    } while (below == ScanWidth);
    l += below;
    tree.Freq[c] = tree.Freq[l];
    tree.Freq[l] = k;
    std::swap(tree.Child[c], tree.Child[l]);
    // Both walk entries of each at once.
    std::uint32_t walkOfC = 0;
    std::uint32_t walkOfL = 0;
    std::memcpy(&walkOfC, &tree.Walk[2 * c], sizeof walkOfC);
    std::memcpy(&walkOfL, &tree.Walk[2 * l], sizeof walkOfL);
    std::memcpy(&tree.Walk[2 * c], &walkOfL, sizeof walkOfL);
    std::memcpy(&tree.Walk[2 * l], &walkOfC, sizeof walkOfC);
    AdoptChildren(tree, l);
    AdoptChildren(tree, c);
    RefreshParentWalk(tree, l);
    RefreshParentWalk(tree, c);
    return l;
}

// Sets every node's walk entries from the tree as it stands.
void SetAllWalks(LzhTree& tree) {
    for (unsigned n = 0; n < NodeCount; ++n) {
        SetWalkOf(tree, n);
    }
}

}  // namespace

void InitModel(LzhTree& tree) noexcept {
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
    for (unsigned n = NodeCount; n < tree.Freq.size(); ++n) {
        tree.Freq[n] = Sentinel;
    }
    tree.Parent[RootNode] = 0;
    SetAllWalks(tree);
}

void RebuildModel(LzhTree& tree) noexcept {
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
        // A new node goes above every node of equal weight. The weights
        // below j are ordered, so that place is found by halving.
        const auto k =
            static_cast<unsigned>(std::upper_bound(tree.Freq.begin(), tree.Freq.begin() + j, f) - tree.Freq.begin());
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

void UpdateWithMoves(LzhTree& tree, unsigned node) noexcept {
    std::size_t c = node;
    do {
        std::uint16_t* const weight = &tree.Freq[c];
        const auto k = static_cast<std::uint16_t>(weight[0] + 1u);
        if (k > weight[1]) {
            c = MoveUp(tree, static_cast<unsigned>(c), k);
        } else {
            weight[0] = k;
        }
        c = tree.Parent[c];
    } while (c != 0);
}

LzhTables AllocTables() {
    LzhTables tables;
    tables.Window.reset(new (std::nothrow) std::uint8_t[WindowSize]);
    if (tables.Window) {
        tables.Tree.reset(new (std::nothrow) LzhTree);
    }
    if (!tables.Window || !tables.Tree) {
        tables.Window.reset();
        throw NoMemoryForTables();
    }
    return tables;
}

}  // namespace LzhDecoding
