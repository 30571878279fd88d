// The fast effort's parser: the steps of a chunk cover it exactly with real
// matches, and do not depend on what the parser did before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lazy_parser.h"
#include "lzh_encoder.h"
#include "sample_data.h"
#include "symbol_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input behind the window's preset spaces, as the encoder numbers its
// positions.
Bytes WithPreset(const Bytes& data) {
    // Byte i of `data` lands at position WindowPreset + i, so a match in the first chunk can reach
    // back into the spaces.
    Bytes bytes(WindowPreset, ' ');
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The bytes that the encoder holds for the chunk from `start` to `end`: the
// window's length before it.
ChunkBytes ChunkOf(const Bytes& bytes, std::size_t start, std::size_t end) {
    // Clamped so that the unsigned subtraction stops at 0 when fewer than RingSize bytes lie
    // before `start`.
    const std::size_t first = start - std::min<std::size_t>(start, RingSize);
    // Points into `bytes`, which must outlive the result.
    return ChunkBytes{bytes.data() + first, first, end};
}

// Prices from a symbol writer that has written nothing yet; its bits go to a sink that drops them.
SymbolCosts StartingCosts() {
    BitWriter bits([](const std::uint8_t*, std::size_t) {});
    SymbolWriter symbols(bits);
    SymbolCosts costs;
    symbols.Costs(costs);
    return costs;
}

TEST(LazyParser, CoversEachChunkWithRealMatches) {
    constexpr std::size_t Chunk = 10000;
    const struct {
        const char* label;
        Bytes data;
        bool repeats;
    } cases[] = {
        {"text", Text(50000), true},
        {"runs", Runs(50000), true},
        {"noise", Noise(30000), false},
        {"one value", Bytes(25000, 0), true},
        {"spaces, as the window starts", Bytes(12000, ' '), true},
    };
    const SymbolCosts costs = StartingCosts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes bytes = WithPreset(c.data);
        // One parser serves all chunks of a case, so what it keeps from one chunk is present when
        // it parses the next.
        LazyParser parser;
        std::size_t matched = 0;
        // The last chunk may be short: 25000 bytes give chunks of 10000, 10000 and 5000.
        for (std::size_t start = WindowPreset; start < bytes.size(); start += Chunk) {
            const std::size_t end = std::min(bytes.size(), start + Chunk);
            std::vector<Step> steps;
            parser.ParseChunk(ChunkOf(bytes, start, end), start, end, costs, steps);
            std::size_t position = start;
            for (const Step& step : steps) {
                const int length = StepLength(step);
                // Distance 0 marks a literal, whose symbol is the byte itself.
                if (step.distance == 0) {
                    ASSERT_EQ(step.symbol, bytes[position]) << "at " << position;
                } else {
                    ASSERT_GE(length, 3) << "at " << position;
                    ASSERT_LE(length, 60) << "at " << position;
                    ASSERT_GE(step.distance, 1) << "at " << position;
                    ASSERT_LE(step.distance, 4096) << "at " << position;
                    ASSERT_LE(static_cast<std::size_t>(step.distance), position);
                    // A match may not run past the chunk, since the next chunk is parsed from
                    // `end` and would cover those bytes again.
                    ASSERT_LE(position + static_cast<std::size_t>(length), end) << "at " << position;
                    // Comparing within the whole input also covers a match that overlaps its own
                    // source: at distance 1, each byte is compared with the one before it.
                    for (int i = 0; i < length; ++i) {
                        ASSERT_EQ(bytes[position + static_cast<std::size_t>(i)],
                                  bytes[position - static_cast<std::size_t>(step.distance) + static_cast<std::size_t>(i)])
                            << "at " << position;
                    }
                    matched += static_cast<std::size_t>(length);
                }
                position += static_cast<std::size_t>(length);
            }
            ASSERT_EQ(position, end);
        }
        // Without this, a parser that gave only literals would pass. The 25000 equal bytes need
        // more than 12500 of them matched; noise promises no repeats.
        if (c.repeats) {
            EXPECT_GT(matched, c.data.size() / 2);
        }
    }
}

// A parser that has parsed other chunks gives a chunk the steps that a
// fresh one gives it.
TEST(LazyParser, ParsesAChunkAloneWhateverCameBefore) {
    Bytes data = Text(30000);
    const Bytes runs = Runs(30000);
    data.insert(data.end(), runs.begin(), runs.end());
    const Bytes bytes = WithPreset(data);
    const SymbolCosts costs = StartingCosts();
    // The chunk compared is data bytes 20000 to 28191, all within the text.
    const std::size_t start = WindowPreset + 20000;
    const std::size_t end = start + 8192;

    std::vector<Step> fresh;
    LazyParser().ParseChunk(ChunkOf(bytes, start, end), start, end, costs, fresh);
    LazyParser used;
    std::vector<Step> ignored;
    // First a later chunk, data bytes 36384 to 44575 in the runs, then the one that ends where the
    // compared chunk starts. The parser thus goes back once and forward once, and holds traces of
    // both kinds of data.
    used.ParseChunk(ChunkOf(bytes, start + 16384, start + 24576), start + 16384, start + 24576, costs, ignored);
    used.ParseChunk(ChunkOf(bytes, start - 8192, start), start - 8192, start, costs, ignored);
    std::vector<Step> again;
    used.ParseChunk(ChunkOf(bytes, start, end), start, end, costs, again);
    // Stops here on unequal counts, as the loop indexes both lists by the size of `fresh`.
    ASSERT_EQ(fresh.size(), again.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(fresh[i].symbol, again[i].symbol) << "step " << i;
        EXPECT_EQ(fresh[i].distance, again[i].distance) << "step " << i;
    }
}

}  // namespace
