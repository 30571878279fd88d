// The encoder's coordinator: chunks prepared on two threads in whatever
// order are sent in order, each once its reach is prepared, and never
// prepared further ahead than allowed; a failure anywhere ends both threads
// and comes out unchanged. And the streams of both efforts are those of one
// thread doing the same steps in order, each priced with its lagging costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chunk_matches.h"
#include "chunk_pipeline.h"
#include "encode_bytes.h"
#include "lazy_parser.h"
#include "lzh_encoder.h"
#include "optimal_parser.h"
#include "sample_data.h"
#include "symbol_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ChunkPipeline, SendsInOrderWhatBothThreadsPrepare) {
    const struct {
        std::size_t count;
        std::size_t ahead;
        std::size_t reach;
    } cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 4, 1}, {40, 2, 0}, {40, 4, 1}, {40, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", ahead " + std::to_string(c.ahead) + ", reach " +
                     std::to_string(c.reach));
        std::mutex mutex;
        std::vector<int> preparedBy(c.count, -1);
        std::vector<std::size_t> sent;
        std::vector<std::size_t> told;
        const std::thread::id caller = std::this_thread::get_id();
        ChunkPipeline pipeline;
        pipeline.count = c.count;
        pipeline.ahead = c.ahead;
        pipeline.reach = c.reach;
        pipeline.prepare = [&](int worker, std::size_t chunk) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_LT(chunk, sent.size() + c.ahead) << "chunk " << chunk;
                EXPECT_EQ(preparedBy[chunk], -1) << "chunk " << chunk;
                EXPECT_EQ(worker == 0, std::this_thread::get_id() == caller);
            }
            // Uneven times, so that the threads overtake each other.
            std::this_thread::sleep_for(std::chrono::microseconds(chunk % 3 * 300));
            std::lock_guard<std::mutex> lock(mutex);
            preparedBy[chunk] = worker;
        };
        pipeline.send = [&](std::size_t chunk) {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(chunk, sent.size());
            for (std::size_t n = chunk; n <= chunk + c.reach && n < c.count; ++n) {
                EXPECT_NE(preparedBy[n], -1) << "chunk " << n << " before chunk " << chunk << " is sent";
            }
            sent.push_back(chunk);
        };
        pipeline.progress = [&](std::size_t count) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            told.push_back(count);
        };
        RunPipeline(pipeline);
        ASSERT_EQ(sent.size(), c.count);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end());
        EXPECT_EQ(told.empty() ? 0 : told.back(), c.count);
    }
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The failing stage runs on the thread named; the other stages wait for a
// moment, so that it gets there.
TEST(ChunkPipeline, EndsBothThreadsAndPassesOnTheFirstFailure) {
    const struct {
        const char* label;
        int worker;
        bool inSend;
        bool inProgress;
    } cases[] = {
        {"preparing on the helper", 1, false, false},
        {"preparing on the calling thread", 0, false, false},
        {"sending on the helper", 1, true, false},
        {"sending on the calling thread", 0, true, false},
        {"telling the progress", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::atomic<bool> failed{false};
        std::atomic<int> stagesAfter{0};
        const std::thread::id caller = std::this_thread::get_id();
        const auto worker = [&] { return std::this_thread::get_id() == caller ? 0 : 1; };
        const auto maybeFail = [&](bool here) {
            if (failed) {
                ++stagesAfter;
            }
            if (here && worker() == c.worker && !failed.exchange(true)) {
                throw Failure(c.label);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        ChunkPipeline pipeline;
        pipeline.count = 1000;
        pipeline.ahead = 2;
        pipeline.prepare = [&](int, std::size_t) { maybeFail(!c.inSend && !c.inProgress); };
        pipeline.send = [&](std::size_t) { maybeFail(c.inSend); };
        pipeline.progress = [&](std::size_t) { maybeFail(c.inProgress); };
        try {
            RunPipeline(pipeline);
            ADD_FAILURE() << "no failure came out";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.label);
        }
        EXPECT_TRUE(failed);
        // At most the stage that the other thread was in when the failure
        // came, and none once RunPipeline is back.
        EXPECT_LE(stagesAfter, 1);
        const int afterReturn = stagesAfter;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(stagesAfter, afterReturn);
    }
}

// Both efforts as one thread would encode: the best effort block by block,
// each priced with the model as it stands; the fast effort chunk by chunk of
// 32 KiB, chunk n priced with the model after chunk n - 2 was sent.
TEST(LzhEncode, StreamsAreThoseOfOneThreadInOrder) {
    Bytes data = Text(150000);
    const Bytes runs = Runs(60000);
    const Bytes noise = Noise(40000);
    data.insert(data.end(), runs.begin(), runs.end());
    data.insert(data.end(), noise.begin(), noise.end());
    Bytes bytes(EncoderInput::WindowPreset, ' ');
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::size_t start = EncoderInput::WindowPreset;
    const std::size_t end = bytes.size();

    for (const NamedEffort& e : Efforts) {
        SCOPED_TRACE(e.name);
        Bytes expected;
        BitWriter bits([&](const std::uint8_t* b, std::size_t count) { expected.insert(expected.end(), b, b + count); });
        SymbolWriter symbols(bits);
        if (e.effort == EncodeEffort::Best) {
            ChunkMatches matches(bytes.data(), start, end, OptimalParser::NiceLength);
            MatchTree tree(bytes.data(), end);
            OptimalParser parser(bytes.data(), end, matches);
            for (std::size_t number = 0; number < matches.Count(); ++number) {
                matches.Search(number, tree);
            }
            ASSERT_LE(matches.Count(), ChunkMatches::Slots);
            for (std::size_t position = start; position < end;) {
                StepBlock block{position, {}};
                SymbolCosts costs;
                symbols.Costs(costs);
                position = parser.ParseBlock(position, costs, block.steps);
                symbols.PutBlock(bytes.data(), block);
            }
        } else {
            constexpr std::size_t Chunk = 32768;
            std::vector<SymbolCosts> after(1);
            symbols.Costs(after[0]);
            LazyParser parser(bytes.data());
            for (std::size_t number = 0; start + number * Chunk < end; ++number) {
                StepBlock block{start + number * Chunk, {}};
                parser.ParseChunk(block.start, std::min(end, block.start + Chunk),
                                  after[number < 2 ? 0 : number - 1], block.steps);
                symbols.PutBlock(bytes.data(), block);
                after.emplace_back();
                symbols.Costs(after.back());
            }
            EXPECT_NE(after[1], after[0]);
        }
        bits.Flush();
        EXPECT_EQ(Encode(data, e.effort), expected);
    }
}

}  // namespace
