// Blocks handed over in any order are sent in the order of their numbers,
// and each block is priced with the costs after the block `lag` before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzh_encoder.h"
#include "sample_data.h"
#include "step_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(StepWriter, SendsInOrderAndPricesWithTheLaggingModel) {
    Bytes bytes(EncoderInput::WindowPreset, ' ');
    const Bytes text = Text(3000);
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Three blocks of 1000 positions: literals, the middle one ending in a
    // match, which the writer sends without looking at the bytes.
    std::vector<StepBlock> blocks(3);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        blocks[n].start = EncoderInput::WindowPreset + 1000 * n;
        blocks[n].steps.assign(1000, Step{1, 0});
    }
    blocks[1].steps.resize(997);
    blocks[1].steps.push_back(Step{3, 2000});

    // The same symbols sent by hand, with the costs after each block.
    Bytes expected;
    std::vector<SymbolCosts> after(1);
    {
        BitWriter bits([&](const std::uint8_t* b, std::size_t count) { expected.insert(expected.end(), b, b + count); });
        SymbolWriter symbols(bits);
        symbols.Costs(after[0]);
        for (const StepBlock& block : blocks) {
            symbols.PutBlock(bytes.data(), block);
            after.emplace_back();
            symbols.Costs(after.back());
        }
        bits.Flush();
    }

    Bytes stream;
    StepWriter writer(bytes.data(), [&](const std::uint8_t* b, std::size_t count) { stream.insert(stream.end(), b, b + count); },
                      2);
    EXPECT_EQ(writer.CostsFor(0), after[0]);
    EXPECT_EQ(writer.CostsFor(1), after[0]);
    writer.Put(1, blocks[1]);
    writer.Put(0, blocks[0]);
    EXPECT_EQ(writer.CostsFor(2), after[1]);
    writer.Put(2, blocks[2]);
    writer.Finish(3);
    EXPECT_EQ(stream, expected);
    EXPECT_NE(after[1], after[0]);
}

}  // namespace
