// The packer's plain model: its starting tree, where its moves put nodes,
// its rebuild, and the invariants that the decoder and an encoder rely on.
#include "plain_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// The code length of symbol s, walking from its leaf up as an encoder does.
int CodeLength(const PlainModel& model, int symbol) {
    // Leaves have no node number of their own: child values from NodeCount up stand for symbols,
    // and parent[NodeCount + symbol] is the node that holds the symbol. The count is of steps from
    // that node to the root, one per code bit.
    int length = 0;
    for (int node = model.parent[static_cast<std::size_t>(NodeCount + symbol)]; node != RootNode;
         node = model.parent[static_cast<std::size_t>(node)]) {
        ++length;
    }
    return length;
}

// Checks every invariant that the decoder and an encoder rely on between
// updates.
void ExpectTreeInvariants(const PlainModel& model) {
    // The entry past the last node holds the largest 16-bit value, above the weight of the root,
    // which is at most RebuildFreq. A scan upward for a heavier node therefore ends here at the
    // latest.
    ASSERT_EQ(model.freq[NodeCount], 0xFFFF);
    ASSERT_EQ(model.parent[RootNode], 0);
    // Weights never fall from one index to the next, which is what lets a run of equal weights be
    // found by stepping to neighbours.
    for (int n = 0; n + 1 < NodeCount; ++n) {
        ASSERT_LE(model.freq[static_cast<std::size_t>(n)], model.freq[static_cast<std::size_t>(n + 1)]) << n;
    }
    ASSERT_LE(model.freq[RootNode], RebuildFreq);
    int leaves = 0;
    for (int n = 0; n < NodeCount; ++n) {
        const int child = model.child[static_cast<std::size_t>(n)];
        if (child >= NodeCount) {
            ++leaves;
            ASSERT_EQ(model.parent[static_cast<std::size_t>(child)], n);
            continue;
        }
        // Both children lie below their parent, so a walk down must end at a leaf and a walk up at
        // the root.
        ASSERT_LT(child + 1, n);
        // Siblings sit at an even index and the odd one after it, so one child value names both.
        ASSERT_EQ(child % 2, 0) << "first child at an odd index, node " << n;
        ASSERT_EQ(model.parent[static_cast<std::size_t>(child)], n);
        ASSERT_EQ(model.parent[static_cast<std::size_t>(child + 1)], n);
        ASSERT_EQ(model.freq[static_cast<std::size_t>(n)],
                  model.freq[static_cast<std::size_t>(child)] + model.freq[static_cast<std::size_t>(child + 1)]);
    }
    ASSERT_EQ(leaves, SymbolCount);
}

std::unique_ptr<PlainModel> StartingModel() {
    auto model = std::make_unique<PlainModel>();
    InitPlainModel(*model);
    return model;
}

TEST(PlainModel, StartingTreeHas198EightBitAnd116NineBitCodes) {
    const auto model = StartingModel();
    int eight = 0;
    int nine = 0;
    // The two counts fill the code space exactly: 198/256 + 116/512 = 1, with 198 + 116 = 314
    // symbols.
    for (int s = 0; s < SymbolCount; ++s) {
        const int length = CodeLength(*model, s);
        eight += length == 8;
        nine += length == 9;
    }
    EXPECT_EQ(eight, 198);
    EXPECT_EQ(nine, 116);
    ExpectTreeInvariants(*model);
}

TEST(PlainModel, AllZeroPathOfStartingTreeLeadsToLiteral0x74) {
    const auto model = StartingModel();
    int node = model->child[RootNode];
    // Taking child itself, not child + 1, is the step for a zero bit. A value of NodeCount or more
    // ends the walk and gives the symbol.
    while (node < NodeCount) {
        node = model->child[static_cast<std::size_t>(node)];
    }
    EXPECT_EQ(node - NodeCount, 0x74);
}

TEST(PlainModel, MovedNodeGoesToTopOfRunOfItsOldWeight) {
    const auto model = StartingModel();
    UpdatePlainModel(*model, 0);
    // Leaves 0..313 all weighed 1; symbol 0's leaf, now 2, trades places with
    // the last of them.
    EXPECT_EQ(model->parent[NodeCount + 0], 313);
    EXPECT_EQ(model->parent[NodeCount + 313], 0);
    EXPECT_EQ(model->freq[313], 2);
    EXPECT_EQ(model->freq[RootNode], SymbolCount + 1);
    ExpectTreeInvariants(*model);
}

TEST(PlainModel, EqualWeightDoesNotMove) {
    const auto model = StartingModel();
    UpdatePlainModel(*model, 313);
    // Node 313 reaches 2, which equals node 314's weight: no exchange.
    EXPECT_EQ(model->parent[NodeCount + 313], 313);
    // Symbol 313 already holds the last place of the run of weight 1, so its weight rises where it
    // stands.
    EXPECT_EQ(model->freq[313], 2);
    ExpectTreeInvariants(*model);
}

TEST(PlainModel, FirstRebuildComesAtThe32455thSymbol) {
    const auto model = StartingModel();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> symbols(0, SymbolCount - 1);
    // The root starts at 314, one per symbol, and gains 1 per update whichever symbol is drawn:
    // 314 + 32454 = 32768, the limit. The outcome does not hang on the random sequence.
    for (int n = 1; n <= 32454; ++n) {
        UpdatePlainModel(*model, symbols(random));
        ASSERT_LE(model->freq[RootNode], RebuildFreq);
    }
    ASSERT_EQ(model->freq[RootNode], RebuildFreq);

    // The expected root weight must be taken before the next update, which overwrites the leaves.
    // Halving rounds up, so a weight of 1 stays 1 and 3 becomes 2, and no symbol drops to 0.
    unsigned halved = 0;
    for (int n = 0; n < NodeCount; ++n) {
        if (model->child[static_cast<std::size_t>(n)] >= NodeCount) {
            halved += (model->freq[static_cast<std::size_t>(n)] + 1u) / 2u;
        }
    }
    UpdatePlainModel(*model, symbols(random));
    // The rebuild comes before the symbol is counted, hence the 1 on top of the halved sum.
    EXPECT_EQ(model->freq[RootNode], halved + 1);
    ExpectTreeInvariants(*model);
}

TEST(PlainModel, InvariantsHoldThroughManyRebuildsOfSkewedInput) {
    const auto model = StartingModel();
    std::mt19937 random(11);
    // Small symbols are drawn far more often than large ones, which gives an uneven tree; the
    // remainder keeps rare large draws inside the alphabet. A rebuild leaves about half the limit,
    // so another follows roughly every 16000 updates.
    std::geometric_distribution<int> skewed(0.05);
    for (int n = 0; n < 300000; ++n) {
        UpdatePlainModel(*model, skewed(random) % SymbolCount);
        if (n % 50000 == 0) {
            ExpectTreeInvariants(*model);
        }
    }
    ExpectTreeInvariants(*model);
}

}  // namespace
