#include "lzh_decoder_tree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "lzh_weight_search.h"

namespace LzhDecoding {

namespace {

// Above every weight: ends the scan for a moved node's place.
constexpr std::uint16_t Sentinel = 0xFFFF;
// How many looks at ScanWidth weights the search for a moved node's place
// makes before it halves.
constexpr unsigned LongRunScans = 4;

// Points the children of node at it as their parent.
void AdoptChildren(LzhTree& tree, unsigned node) {
    const unsigned child = tree.child[node];
    tree.parent[child] = static_cast<std::uint16_t>(node);
    tree.parent[child < NodeCount ? child + 1 : SpareParent] = static_cast<std::uint16_t>(node);
}

unsigned MoveUp(LzhTree& tree, unsigned c, std::uint16_t k);

// The upkeep of the derived tables (depth, walk, rootWalk, and nearRoot with
// rootCode), below the model's steps.
void SetDerivedTables(LzhTree& tree);
void ExchangeContents(LzhTree& tree, unsigned c, unsigned l);

}  // namespace

void InitDecoderTree(LzhTree& tree) noexcept {
    for (unsigned s = 0; s < SymbolCount; ++s) {
        tree.freq[s] = 1;
        tree.child[s] = static_cast<std::uint16_t>(NodeCount + s);
        tree.parent[NodeCount + s] = static_cast<std::uint16_t>(s);
    }
    unsigned i = 0;
    for (unsigned j = SymbolCount; j < NodeCount; ++j, i += 2) {
        tree.freq[j] = static_cast<std::uint16_t>(tree.freq[i] + tree.freq[i + 1]);
        tree.child[j] = static_cast<std::uint16_t>(i);
        tree.parent[i] = static_cast<std::uint16_t>(j);
        tree.parent[i + 1] = static_cast<std::uint16_t>(j);
    }
    for (unsigned n = NodeCount; n < tree.freq.size(); ++n) {
        tree.freq[n] = Sentinel;
    }
    tree.parent[RootNode] = 0;
    SetDerivedTables(tree);
}

void UpdateWithMoves(LzhTree& tree, unsigned node) noexcept {
    std::size_t c = node;
    unsigned above = tree.depth[c];
    do {
        std::uint16_t* const weight = &tree.freq[c];
        const auto k = static_cast<std::uint16_t>(weight[0] + 1u);
        if (k > weight[1]) {
            c = MoveUp(tree, static_cast<unsigned>(c), k);
            above = tree.depth[c];
        } else {
            weight[0] = k;
        }
        c = tree.parent[c];
    } while (above-- != 0);
}

void RebuildDecoderTree(LzhTree& tree) noexcept {
    // The leaves in their order, their weights halved (rounding up), which
    // keeps them ordered.
    std::array<std::uint16_t, SymbolCount> leafFreq;
    std::array<std::uint16_t, SymbolCount> leafChild;
    unsigned leaves = 0;
    for (unsigned i = 0; i < NodeCount; ++i) {
        if (tree.child[i] >= NodeCount) {
            leafFreq[leaves] = static_cast<std::uint16_t>((tree.freq[i] + 1u) / 2u);
            leafChild[leaves] = tree.child[i];
            ++leaves;
        }
    }

    // The plain model joins the two lowest nodes not yet joined and puts the
    // new node above every node of equal weight: so the tree is the leaves
    // and the new nodes merged by weight, a leaf first on a tie.
    unsigned nextLeaf = 0;
    unsigned nextJoin = 0;
    for (unsigned n = 0; n < NodeCount; ++n) {
        const bool joinReady = 2 * nextJoin + 1 < n;
        const unsigned joinFreq = joinReady ? tree.freq[2 * nextJoin] + tree.freq[2 * nextJoin + 1] : 0;
        if (nextLeaf < SymbolCount && (!joinReady || leafFreq[nextLeaf] <= joinFreq)) {
            tree.freq[n] = leafFreq[nextLeaf];
            tree.child[n] = leafChild[nextLeaf];
            ++nextLeaf;
        } else {
            tree.freq[n] = static_cast<std::uint16_t>(joinFreq);
            tree.child[n] = static_cast<std::uint16_t>(2 * nextJoin);
            ++nextJoin;
        }
    }

    for (unsigned n = 0; n < NodeCount; ++n) {
        AdoptChildren(tree, n);
    }
    SetDerivedTables(tree);
}

namespace {

// The node c, whose weight is to become k, changes places with the highest
// node l that weighs less than k (the top of the run of c's old weight);
// returns l, which now weighs k.
unsigned MoveUp(LzhTree& tree, unsigned c, std::uint16_t k) {
    // Among the next ScanWidth weights, those at or above k come last, so the
    // lowest bit of the mask ends the run, mostly at the first look. A longer
    // run, such as the starting tree's, is searched by halving.
    const unsigned scanLimit = c + LongRunScans * ScanWidth;
    unsigned l = c;
    for (;;) {
        const std::uint16_t* const next = &tree.freq[l + 1];
        unsigned atOrAbove = 0;
        // Written out, the compares need no branch of their own.
#pragma GCC unroll 8
        for (unsigned n = 0; n < ScanWidth; ++n) {
            atOrAbove |= (next[n] >= k ? 1u : 0u) << n;
        }
        if (atOrAbove != 0) {
            l += static_cast<unsigned>(__builtin_ctz(atOrAbove));
            break;
        }
        l += ScanWidth;
        if (l >= scanLimit) {
            l = TopOfRunBelow(tree.freq.data(), l, k);
            break;
        }
    }
    tree.freq[c] = tree.freq[l];
    tree.freq[l] = k;
    ExchangeContents(tree, c, l);
    return l;
}

// The upkeep of the derived tables.

// Sets the depths of the nodes under node from its own.
void SetDepthsUnder(LzhTree& tree, unsigned node) {
    std::array<std::uint16_t, NodeCount> pending;
    unsigned count = 0;
    pending[count++] = static_cast<std::uint16_t>(node);
    while (count != 0) {
        const unsigned visit = pending[--count];
        const unsigned child = tree.child[visit];
        if (child < NodeCount) {
            const auto below = static_cast<std::uint8_t>(tree.depth[visit] + 1);
            tree.depth[child] = below;
            tree.depth[child + 1] = below;
            pending[count++] = static_cast<std::uint16_t>(child);
            pending[count++] = static_cast<std::uint16_t>(child + 1);
        }
    }
}

// Sets every node's depth; parents stand above their children, so from the
// root down.
void SetAllDepths(LzhTree& tree) {
    tree.depth[RootNode] = 0;
    for (unsigned n = RootNode; n-- != 0;) {
        tree.depth[n] = static_cast<std::uint8_t>(tree.depth[tree.parent[n]] + 1);
    }
}

// Sets the two walk entries of node from its children.
void SetWalkOf(LzhTree& tree, unsigned node) {
    const unsigned child = tree.child[node];
    if (child >= NodeCount) {
        const auto leaf = static_cast<std::uint16_t>(child | OneStepFlag);
        tree.walk[2 * node] = leaf;
        tree.walk[2 * node + 1] = leaf;
    } else {
        tree.walk[2 * node] = tree.child[child];
        tree.walk[2 * node + 1] = tree.child[child + 1];
    }
}

void SetAllWalks(LzhTree& tree) {
    for (unsigned n = 0; n < NodeCount; ++n) {
        SetWalkOf(tree, n);
    }
}

// After the contents of a node have changed: the walk entry of its parent
// that leads through it.
void RefreshParentWalk(LzhTree& tree, unsigned node) {
    tree.walk[2u * tree.parent[node] + (node & 1)] = tree.child[node];
}

// Marks node, at depth below the root and reached by code, and the nodes
// under it down to RootBits below the root, and sets the `rootWalk` entries
// that they decide.
void MarkNearRoot(LzhTree& tree, unsigned node, unsigned depth, unsigned code) {
    struct Visit {
        unsigned node;
        unsigned depth;
        unsigned code;
    };
    // One pending sibling per level, and the two children of the last.
    std::array<Visit, RootBits + 1> pending;
    unsigned count = 0;
    pending[count++] = {node, depth, code};
    while (count != 0) {
        const Visit visit = pending[--count];
        tree.nearRoot[visit.node] = static_cast<std::uint8_t>(visit.depth);
        tree.rootCode[visit.node] = static_cast<std::uint8_t>(visit.code);
        const unsigned child = tree.child[visit.node];
        if (child < NodeCount && visit.depth < RootBits) {
            pending[count++] = {child + 1, visit.depth + 1, 2 * visit.code + 1};
            pending[count++] = {child, visit.depth + 1, 2 * visit.code};
            continue;
        }
        const unsigned spread = RootBits - visit.depth;
        const auto entry = static_cast<std::uint16_t>(child | (visit.depth << RootTakenShift));
        std::fill_n(tree.rootWalk.begin() + (visit.code << spread), 1u << spread, entry);
    }
}

// Takes the mark of MarkNearRoot from node and the nodes under it.
void UnmarkNearRoot(LzhTree& tree, unsigned node) {
    std::array<unsigned, RootBits + 1> pending;
    unsigned count = 0;
    pending[count++] = node;
    while (count != 0) {
        const unsigned visit = pending[--count];
        const unsigned depth = tree.nearRoot[visit];
        tree.nearRoot[visit] = 0;
        const unsigned child = tree.child[visit];
        if (child < NodeCount && depth < RootBits) {
            pending[count++] = child + 1;
            pending[count++] = child;
        }
    }
}

void SetRootWalk(LzhTree& tree) {
    tree.nearRoot.fill(0);
    const unsigned first = tree.child[RootNode];
    MarkNearRoot(tree, first, 1, 0);
    MarkNearRoot(tree, first + 1, 1, 1);
}

// All four from the tree as it stands.
void SetDerivedTables(LzhTree& tree) {
    SetAllDepths(tree);
    SetAllWalks(tree);
    SetRootWalk(tree);
}

// Near the root, c and l exchange their children with the marks under each
// set afresh; each keeps its own depth and code.
[[gnu::noinline]] void SwapNearRoot(LzhTree& tree, unsigned c, unsigned l) {
    const unsigned depthC = tree.nearRoot[c];
    const unsigned depthL = tree.nearRoot[l];
    const unsigned codeC = tree.rootCode[c];
    const unsigned codeL = tree.rootCode[l];
    if (depthC != 0) {
        UnmarkNearRoot(tree, c);
    }
    if (depthL != 0) {
        UnmarkNearRoot(tree, l);
    }
    std::swap(tree.child[c], tree.child[l]);
    if (depthC != 0) {
        MarkNearRoot(tree, c, depthC, codeC);
    }
    if (depthL != 0) {
        MarkNearRoot(tree, l, depthL, codeL);
    }
}

// A move's nodes c and l exchange their children, and every table follows. A
// node's walk entries describe its own subtree, so they move with it.
void ExchangeContents(LzhTree& tree, unsigned c, unsigned l) {
    if ((tree.nearRoot[c] | tree.nearRoot[l]) != 0) {
        SwapNearRoot(tree, c, l);
    } else {
        std::swap(tree.child[c], tree.child[l]);
    }
    // Both walk entries of each at once.
    std::uint32_t walkOfC = 0;
    std::uint32_t walkOfL = 0;
    std::memcpy(&walkOfC, &tree.walk[2 * c], sizeof walkOfC);
    std::memcpy(&walkOfL, &tree.walk[2 * l], sizeof walkOfL);
    std::memcpy(&tree.walk[2 * c], &walkOfL, sizeof walkOfL);
    std::memcpy(&tree.walk[2 * l], &walkOfC, sizeof walkOfC);
    AdoptChildren(tree, l);
    AdoptChildren(tree, c);
    RefreshParentWalk(tree, l);
    RefreshParentWalk(tree, c);
    if (tree.depth[c] != tree.depth[l]) {
        SetDepthsUnder(tree, c);
        SetDepthsUnder(tree, l);
    }
}

}  // namespace

}  // namespace LzhDecoding
