/*
 * Checks the adaptive code tree as set up, after single updates and across rebuilds, then
 * spot-checks the distance tables. The tree tests take a fresh model from StartingModel, and those
 * that change it drive it with UpdateModel and end in ExpectTreeInvariants. Values from NodeCount
 * up stand for symbols: as a Child value they mark a leaf, and as a Parent index they give the
 * node holding that leaf.
 */
#include "lzh_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// The code length of symbol s, walking from its leaf up as an encoder does.
int CodeLength(const LzhModel& model, int symbol) {
    int length = 0;
    // The climb counts one bit for each node below the root, so the root itself adds nothing.
    for (int node = model.Parent[static_cast<std::size_t>(NodeCount + symbol)]; node != RootNode;
         node = model.Parent[static_cast<std::size_t>(node)]) {
        ++length;
    }
    return length;
}

// Checks every invariant that the decoder and an encoder rely on between
// updates.
void ExpectTreeInvariants(const LzhModel& model) {
    // This entry lies one past the last node and outweighs them all, as the root stops at
    // RebuildFreq. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(model.Freq[NodeCount], 0xFFFF);
    ASSERT_EQ(model.Parent[RootNode], 0);
    for (int n = 0; n + 1 < NodeCount; ++n) {
        ASSERT_LE(model.Freq[static_cast<std::size_t>(n)], model.Freq[static_cast<std::size_t>(n + 1)]) << n;
    }
    ASSERT_LE(model.Freq[RootNode], RebuildFreq);
    int leaves = 0;
    for (int n = 0; n < NodeCount; ++n) {
        const int child = model.Child[static_cast<std::size_t>(n)];
        if (child >= NodeCount) {
            ++leaves;
            ASSERT_EQ(model.Parent[static_cast<std::size_t>(child)], n);
            continue;
        }
        // Both children stand below their parent, so each step down lowers the index and a walk
        // must end at a leaf.
        ASSERT_LT(child + 1, n);
        ASSERT_EQ(child % 2, 0) << "first child at an odd index, node " << n;
        ASSERT_EQ(model.Parent[static_cast<std::size_t>(child)], n);
        ASSERT_EQ(model.Parent[static_cast<std::size_t>(child + 1)], n);
        ASSERT_EQ(model.Freq[static_cast<std::size_t>(n)],
                  model.Freq[static_cast<std::size_t>(child)] + model.Freq[static_cast<std::size_t>(child + 1)]);
    }
    ASSERT_EQ(leaves, SymbolCount);
}

std::unique_ptr<LzhModel> StartingModel() {
    auto model = std::make_unique<LzhModel>();
    InitModel(*model);
    return model;
}

TEST(LzhModel, StartingTreeHas198EightBitAnd116NineBitCodes) {
    const auto model = StartingModel();
    int eight = 0;
    int nine = 0;
    for (int s = 0; s < SymbolCount; ++s) {
        const int length = CodeLength(*model, s);
        // The expected counts make a full code: 198/256 + 116/512 = 1.
        eight += length == 8;
        nine += length == 9;
    }
    EXPECT_EQ(eight, 198);
    EXPECT_EQ(nine, 116);
    ExpectTreeInvariants(*model);
}

TEST(LzhModel, AllZeroPathOfStartingTreeLeadsToLiteral0x74) {
    const auto model = StartingModel();
    int node = model->Child[RootNode];
    while (node < NodeCount) {
        // Child holds the first of two siblings, the one for bit 0; bit 1 would take the next
        // index.
        node = model->Child[static_cast<std::size_t>(node)];
    }
    EXPECT_EQ(node - NodeCount, 0x74);
}

TEST(LzhModel, MovedNodeGoesToTopOfRunOfItsOldWeight) {
    const auto model = StartingModel();
    UpdateModel(*model, 0);
    // Leaves 0..313 all weighed 1; symbol 0's leaf, now 2, trades places with
    // the last of them.
    EXPECT_EQ(model->Parent[NodeCount + 0], 313);
    EXPECT_EQ(model->Parent[NodeCount + 313], 0);
    EXPECT_EQ(model->Freq[313], 2);
    // Each update adds 1 to the root, here 314 + 1 = 315.
    EXPECT_EQ(model->Freq[RootNode], SymbolCount + 1);
    ExpectTreeInvariants(*model);
}

TEST(LzhModel, EqualWeightDoesNotMove) {
    const auto model = StartingModel();
    UpdateModel(*model, 313);
    // Node 313 reaches 2, which equals node 314's weight: no exchange.
    EXPECT_EQ(model->Parent[NodeCount + 313], 313);
    EXPECT_EQ(model->Freq[313], 2);
    ExpectTreeInvariants(*model);
}

TEST(LzhModel, FirstRebuildComesAtThe32455thSymbol) {
    const auto model = StartingModel();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> symbols(0, SymbolCount - 1);
    // The root starts at 314, so 32454 updates bring it to 32768, which is RebuildFreq, without a
    // rebuild; the next update triggers it.
    for (int n = 1; n <= 32454; ++n) {
        UpdateModel(*model, symbols(random));
        ASSERT_LE(model->Freq[RootNode], RebuildFreq);
    }
    ASSERT_EQ(model->Freq[RootNode], RebuildFreq);

    unsigned halved = 0;
    for (int n = 0; n < NodeCount; ++n) {
        if (model->Child[static_cast<std::size_t>(n)] >= NodeCount) {
            // Halving rounds up, so a leaf of weight 1 stays at 1 and 3 becomes 2. The sum is
            // taken before the update, which replaces these weights and then counts its own
            // symbol, hence the + 1 below.
            halved += (model->Freq[static_cast<std::size_t>(n)] + 1u) / 2u;
        }
    }
    UpdateModel(*model, symbols(random));
    EXPECT_EQ(model->Freq[RootNode], halved + 1);
    ExpectTreeInvariants(*model);
}

TEST(LzhModel, InvariantsHoldThroughManyRebuildsOfSkewedInput) {
    const auto model = StartingModel();
    std::mt19937 random(11);
    // Low symbols dominate, and the remainder keeps rare large draws in range. A rebuild leaves
    // the root near half of RebuildFreq, so another follows roughly every 16,300 updates.
    std::geometric_distribution<int> skewed(0.05);
    for (int n = 0; n < 300000; ++n) {
        UpdateModel(*model, skewed(random) % SymbolCount);
        if (n % 50000 == 0) {
            ExpectTreeInvariants(*model);
        }
    }
    ExpectTreeInvariants(*model);
}

struct DistCase {
    int index;
    int upper;
    int length;
};

TEST(LzhModel, DistanceTablesFollowTheirRuns) {
    const DistCase cases[] = {
        {0x00, 0, 3},  {0x1F, 0, 3},  {0x20, 1, 4},  {0x4F, 3, 4},  {0x50, 4, 5},  {0x8F, 11, 5},
        {0x90, 12, 6}, {0xBF, 23, 6}, {0xC0, 24, 7}, {0xEF, 47, 7}, {0xF0, 48, 8}, {0xFF, 63, 8},
    };
    for (const DistCase& c : cases) {
        EXPECT_EQ(DistHighTable[static_cast<std::size_t>(c.index)], c.upper) << c.index;
        EXPECT_EQ(DistLenTable[static_cast<std::size_t>(c.index)], c.length) << c.index;
    }
}

}  // namespace
