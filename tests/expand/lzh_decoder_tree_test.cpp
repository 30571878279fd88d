// The decoder's form of the model against the plain model, update for
// update, and its lookup tables against its tree after each update: symbol
// mixes that change every few thousand symbols keep nodes near the root
// moving, and the model is rebuilt more than once on the way.
#include "lzh_decoder_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "plain_model.h"

namespace {

// The `child` value RootBits steps down from the root along the bits of code,
// or the leaf reached before, with the steps taken, as `rootWalk` holds it.
unsigned RootStepsOf(const LzhDecoding::LzhTree& tree, unsigned code) {
    unsigned node = RootNode;
    unsigned steps = 0;
    while (steps < LzhDecoding::RootBits && tree.child[node] < NodeCount) {
        node = tree.child[node] + ((code >> (LzhDecoding::RootBits - 1 - steps)) & 1);
        ++steps;
    }
    return tree.child[node] | (steps << LzhDecoding::RootTakenShift);
}

// The depth of every node down to RootBits below the root, 0 for the rest.
void NearRootDepths(const LzhDecoding::LzhTree& tree, unsigned node, unsigned depth,
                    std::array<std::uint8_t, NodeCount>& depths) {
    if (depth > LzhDecoding::RootBits) {
        return;
    }
    depths[node] = static_cast<std::uint8_t>(depth);
    const unsigned child = tree.child[node];
    if (child < NodeCount) {
        NearRootDepths(tree, child, depth + 1, depths);
        NearRootDepths(tree, child + 1, depth + 1, depths);
    }
}

void ExpectTablesMatchTree(const LzhDecoding::LzhTree& tree) {
    for (unsigned n = 0; n < NodeCount; ++n) {
        const unsigned child = tree.child[n];
        for (unsigned b = 0; b < 2; ++b) {
            const unsigned expected =
                child >= NodeCount ? (child | LzhDecoding::OneStepFlag) : tree.child[child + b];
            ASSERT_EQ(tree.walk[2 * n + b], expected) << "walk entry of node " << n;
        }
    }
    for (unsigned code = 0; code < tree.rootWalk.size(); ++code) {
        ASSERT_EQ(tree.rootWalk[code], RootStepsOf(tree, code)) << "root entry " << code;
    }
    for (unsigned n = 0; n < NodeCount; ++n) {
        unsigned depth = 0;
        for (unsigned up = n; up != RootNode; up = tree.parent[up]) {
            ++depth;
        }
        ASSERT_EQ(tree.depth[n], depth) << "depth of node " << n;
    }
    std::array<std::uint8_t, NodeCount> depths{};
    const unsigned first = tree.child[RootNode];
    NearRootDepths(tree, first, 1, depths);
    NearRootDepths(tree, first + 1, 1, depths);
    for (unsigned n = 0; n < NodeCount; ++n) {
        ASSERT_EQ(tree.nearRoot[n], depths[n]) << "depth of node " << n;
    }
}

TEST(LzhDecoderTree, FollowsThePlainModelAndKeepsItsTablesCurrent) {
    auto tree = std::make_unique<LzhDecoding::LzhTree>();
    auto model = std::make_unique<PlainModel>();
    LzhDecoding::InitDecoderTree(*tree);
    InitPlainModel(*model);
    ExpectTablesMatchTree(*tree);
    std::mt19937 random(0x7AB1E);
    std::geometric_distribution<int> rank(0.05);
    int offset = 0;
    for (int update = 0; update < 70000; ++update) {
        if (update % 3000 == 0) {
            offset = static_cast<int>(random() % SymbolCount);
        }
        const int symbol = (offset + rank(random)) % SymbolCount;
        LzhDecoding::UpdateDecoderTree(*tree, NodeCount + static_cast<unsigned>(symbol));
        UpdatePlainModel(*model, symbol);
        ASSERT_TRUE(std::equal(model->freq.begin(), model->freq.end(), tree->freq.begin())) << update;
        ASSERT_TRUE(std::equal(model->parent.begin(), model->parent.end(), tree->parent.begin())) << update;
        ASSERT_TRUE(model->child == tree->child) << update;
        ExpectTablesMatchTree(*tree);
        if (HasFatalFailure()) {
            FAIL() << "after update " << update;
        }
    }
}

}  // namespace
