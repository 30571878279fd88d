// The encoder's coordinator: chunks prepared on several threads in any order
// are sent in order, each once its reach is prepared, and never prepared
// further ahead than allowed; a failure anywhere ends every thread and comes
// out unchanged. Both efforts' streams, on any number of threads, are those
// of one thread pricing each step with its lagging costs.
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

TEST(ChunkPipeline, SendsInOrderWhatTheThreadsPrepare) {
    const struct {
        std::size_t count;
        std::size_t ahead;
        std::size_t reach;
        int threads;
    } cases[] = {{0, 2, 0, 2}, {1, 2, 0, 2}, {2, 4, 1, 2}, {40, 2, 0, 2}, {40, 4, 1, 2},
                 {40, 1, 0, 2}, {40, 3, 1, 1}, {40, 6, 1, 4}, {3, 6, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", ahead " + std::to_string(c.ahead) + ", reach " +
                     std::to_string(c.reach) + ", threads " + std::to_string(c.threads));
        std::mutex mutex;
        std::vector<int> preparedBy(c.count, -1);
        std::vector<std::size_t> loaded;
        std::vector<std::size_t> sent;
        std::vector<std::size_t> told;
        const std::thread::id caller = std::this_thread::get_id();
        ChunkPipeline pipeline;
        pipeline.count = c.count;
        pipeline.ahead = c.ahead;
        pipeline.reach = c.reach;
        pipeline.threads = c.threads;
        pipeline.load = [&](std::size_t chunk) {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(chunk, loaded.size());
            loaded.push_back(chunk);
        };
        pipeline.prepare = [&](int worker, std::size_t chunk) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_LT(chunk, sent.size() + c.ahead) << "chunk " << chunk;
                EXPECT_LT(chunk, loaded.size()) << "chunk " << chunk;
                EXPECT_EQ(preparedBy[chunk], -1) << "chunk " << chunk;
                EXPECT_EQ(worker == 0, std::this_thread::get_id() == caller);
                EXPECT_LT(worker, c.threads);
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
        EXPECT_EQ(loaded.size(), c.count);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end());
        EXPECT_EQ(told.empty() ? 0 : told.back(), c.count);
    }
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The failing stage runs on the thread named. The other stages sleep, so
// that it gets there, and long enough for the failure's unwinding (slow
// under the sanitizers) to end before another thread could start a second
// stage: at most one stage per other thread starts after the throw.
TEST(ChunkPipeline, EndsEveryThreadAndPassesOnTheFirstFailure) {
    const struct {
        const char* label;
        int worker;
        bool inLoad;
        bool inSend;
        bool inProgress;
    } cases[] = {
        {"preparing on a helper", 1, false, false, false},
        {"preparing on the calling thread", 0, false, false, false},
        {"loading on a helper", 1, true, false, false},
        {"loading on the calling thread", 0, true, false, false},
        {"sending on a helper", 1, false, true, false},
        {"sending on the calling thread", 0, false, true, false},
        {"telling the progress", 0, false, false, true},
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
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        ChunkPipeline pipeline;
        pipeline.count = 1000;
        pipeline.ahead = 4;
        pipeline.threads = 3;
        pipeline.load = [&](std::size_t) { maybeFail(c.inLoad); };
        pipeline.prepare = [&](int, std::size_t) { maybeFail(!c.inLoad && !c.inSend && !c.inProgress); };
        pipeline.send = [&](std::size_t) { maybeFail(c.inSend); };
        pipeline.progress = [&](std::size_t) { maybeFail(c.inProgress); };
        try {
            RunPipeline(pipeline);
            ADD_FAILURE() << "no failure came out";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.label);
        }
        EXPECT_TRUE(failed);
        // At most the stages that the other threads were in when the failure
        // came, and none once RunPipeline is back.
        EXPECT_LE(stagesAfter, 2);
        const int afterReturn = stagesAfter;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(stagesAfter, afterReturn);
    }
}

// Both efforts as one thread would encode, whatever the number of threads:
// the best effort block by block, block b priced with the model after block
// b - 2 was sent; the fast effort chunk by chunk of 32 KiB, chunk n priced
// with the model after chunk n - 2 was sent.
TEST(LzhEncode, StreamsAreThoseOfOneThreadInOrder) {
    Bytes data = Text(450000);
    const Bytes runs = Runs(60000);
    const Bytes noise = Noise(150000);
    data.insert(data.end(), runs.begin(), runs.end());
    data.insert(data.end(), noise.begin(), noise.end());
    Bytes bytes = data;
    bytes.insert(bytes.begin(), WindowPreset, ' ');
    const std::size_t start = WindowPreset;
    const std::size_t end = bytes.size();
    const ChunkBytes whole{bytes.data(), 0, end};

    for (const NamedEffort& e : Efforts) {
        SCOPED_TRACE(e.name);
        Bytes expected;
        BitWriter bits([&](const std::uint8_t* b, std::size_t count) { expected.insert(expected.end(), b, b + count); });
        SymbolWriter symbols(bits);
        // The costs after each block or chunk was sent, those of the
        // starting model first.
        std::vector<SymbolCosts> after(1);
        symbols.Costs(after[0]);
        if (e.effort == EncodeEffort::Best) {
            ChunkMatches matches(start, end, OptimalParser::NiceLength, 16);
            ASSERT_GT(matches.Count(), static_cast<std::size_t>(MostThreads));
            ASSERT_LE(matches.Count(), 16u);
            MatchTree tree;
            for (std::size_t number = 0; number < matches.Count(); ++number) {
                matches.Search(number, whole, tree);
            }
            OptimalParser parser(end, matches);
            for (std::size_t position = start, block = 0; position < end; ++block) {
                std::vector<Step> steps;
                position = parser.ParseBlock(whole, position, after[block < 2 ? 0 : block - 1], steps);
                symbols.PutSteps(steps);
                after.emplace_back();
                symbols.Costs(after.back());
            }
        } else {
            constexpr std::size_t Chunk = 32768;
            LazyParser parser;
            for (std::size_t number = 0; start + number * Chunk < end; ++number) {
                std::vector<Step> steps;
                const std::size_t chunkStart = start + number * Chunk;
                parser.ParseChunk(whole, chunkStart, std::min(end, chunkStart + Chunk),
                                  after[number < 2 ? 0 : number - 1], steps);
                symbols.PutSteps(steps);
                after.emplace_back();
                symbols.Costs(after.back());
            }
        }
        EXPECT_NE(after[2], after[0]);
        bits.Flush();
        for (const int threads : {1, 2, 3, 4, MostThreads}) {
            EXPECT_EQ(Encode(data, e.effort, threads), expected) << threads << " threads";
        }
    }
}

}  // namespace
