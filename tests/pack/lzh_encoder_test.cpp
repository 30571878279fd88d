// The encoder's streams for inputs whose decoding is known bit for bit, and
// the matches that it may use.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "lzh_encoder.h"
#include "chunk_matches.h"
#include "match_tree.h"
#include "encode_bytes.h"
#include "sample_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LzhEncode, WritesTheKnownStreams) {
    const struct {
        const char* label;
        Bytes input;
        Bytes stream;
    } cases[] = {
        {"empty input, empty stream", {}, {}},
        // The starting tree's 9-bit code of 0x41, padded.
        {"one literal", {0x41}, {0xE6, 0x80}},
        // Symbol 258 (length 5) with distance value 0, reaching back into
        // the preset spaces.
        {"a match into the preset window", Bytes(5, ' '), {0x8E, 0x00, 0x00}},
    };
    for (const NamedEffort& e : Efforts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ", " + c.label);
            EXPECT_EQ(Encode(c.input, e.effort), c.stream);
        }
    }
}

// A failure of the input or the output passes through, on one thread or
// several, and the threads are ended on the way out rather than left
// running or waiting.
TEST(LzhEncode, PassesOnAFailureOfTheInputOrTheOutput) {
    const Bytes data = Noise(300000);
    for (const NamedEffort& e : Efforts) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::string(e.name) + ", " + std::to_string(threads) + " threads");
            std::size_t written = 0;
            EXPECT_THROW(LzhEncode(
                             data.size(), ReadFrom(data),
                             [&](const std::uint8_t*, std::size_t count) {
                                 written += count;
                                 throw std::runtime_error("disk full");
                             },
                             {}, e.effort, threads),
                         std::runtime_error);
            EXPECT_GT(written, 0u);
            std::size_t read = 0;
            EXPECT_THROW(LzhEncode(
                             data.size(),
                             [&](std::uint8_t*, std::size_t count) {
                                 read += count;
                                 if (read > 100000) {
                                     throw std::runtime_error("read error");
                                 }
                             },
                             [](const std::uint8_t*, std::size_t) {}, {}, e.effort, threads),
                         std::runtime_error);
        }
    }
}

// The fast effort parses chunks on two threads in whatever order they come;
// the stream must not depend on it.
TEST(LzhEncode, FastStreamDoesNotDependOnTheThreads) {
    Bytes data = Text(400000);
    const Bytes noise = Noise(300000);
    const Bytes runs = Runs(300000);
    data.insert(data.end(), noise.begin(), noise.end());
    data.insert(data.end(), runs.begin(), runs.end());
    const Bytes first = Encode(data, EncodeEffort::Fast);
    for (int run = 0; run < 8; ++run) {
        ASSERT_EQ(Encode(data, EncodeEffort::Fast), first) << "run " << run;
    }
}

// Every reported match is real, lies within the window and behind the
// search position, fits the limit, and the list grows in length.
TEST(MatchTree, ReportsOnlyRealMatchesWithinTheWindow) {
    const struct {
        const char* label;
        Bytes data;
        bool repeats;
    } cases[] = {
        {"text", Text(20000), true},
        {"runs", Runs(20000), true},
        {"noise", Noise(20000), false},
        {"one value", Bytes(9000, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes& data = c.data;
        MatchTree finder;
        finder.StartAt(data.data(), data.size(), 0, data.size());
        Match matches[MatchTree::MostMatches];
        std::size_t reported = 0;
        for (std::size_t position = 0; position < data.size(); ++position) {
            const int limit = static_cast<int>(std::min<std::size_t>(60, data.size() - position));
            const int found = finder.FindMatches(position, limit, matches);
            reported += static_cast<std::size_t>(found);
            for (int m = 0; m < found; ++m) {
                const Match match = matches[m];
                ASSERT_GE(match.length, 3);
                ASSERT_LE(match.length, limit);
                ASSERT_GE(match.distance, 1);
                ASSERT_LE(match.distance, 4096);
                ASSERT_LE(static_cast<std::size_t>(match.distance), position);
                ASSERT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(position),
                                       data.begin() + static_cast<std::ptrdiff_t>(position) + match.length,
                                       data.begin() + static_cast<std::ptrdiff_t>(position) - match.distance))
                    << "at " << position;
                if (m > 0) {
                    ASSERT_GT(match.length, matches[m - 1].length);
                    ASSERT_GE(match.distance, matches[m - 1].distance);
                }
            }
        }
        if (c.repeats) {
            EXPECT_GT(reported, data.size() / 2);
        }
    }
}

// On data that repeats at one distance only, the finder reports that
// repeat in full wherever it fits.
TEST(MatchTree, FindsTheNearestRepeat) {
    Bytes data = Noise(3000);
    data.insert(data.end(), data.begin() + 1000, data.begin() + 1100);
    MatchTree finder;
    finder.StartAt(data.data(), data.size(), 0, data.size());
    finder.Skip(3000);
    Match matches[MatchTree::MostMatches];
    const int found = finder.FindMatches(3000, 60, matches);
    ASSERT_GE(found, 1);
    EXPECT_EQ(matches[found - 1].length, 60);
    EXPECT_EQ(matches[found - 1].distance, 2000);
}

// Each chunk holds what a search in order finds when it starts afresh a
// window's length before the chunk, with the positions under a long match
// left unsearched, whichever tree searched it and whatever that tree
// searched before.
TEST(ChunkMatches, HoldWhatAnOrderedSearchOfEachChunkFinds) {
    constexpr int Nice = 40;
    constexpr std::size_t Chunk = ChunkMatches::ChunkPositions;
    Bytes data(100, ' ');
    const Bytes text = Text(90000);
    const Bytes runs = Runs(60000);
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), runs.begin(), runs.end());
    const std::size_t start = 100;

    std::vector<std::vector<Match>> expected(data.size());
    MatchTree finder;
    Match matches[MatchTree::MostMatches];
    for (std::size_t chunk = start; chunk < data.size(); chunk += Chunk) {
        const std::size_t chunkEnd = std::min(data.size(), chunk + Chunk);
        finder.StartAt(data.data(), data.size(), chunk - std::min<std::size_t>(chunk, RingSize), chunkEnd);
        finder.Skip(chunk);
        std::size_t covered = chunk;
        for (std::size_t position = chunk; position < chunkEnd; ++position) {
            if (position < covered) {
                finder.Skip(position + 1);
                continue;
            }
            const int limit = static_cast<int>(std::min<std::size_t>(60, data.size() - position));
            const int found = finder.FindMatches(position, limit, matches);
            expected[position].assign(matches, matches + found);
            if (found > 0 && matches[found - 1].length >= Nice) {
                covered = position + static_cast<std::size_t>(matches[found - 1].length);
            }
        }
    }

    ChunkMatches chunks(start, data.size(), Nice, 3);
    ASSERT_EQ(chunks.Count(), 3u);
    // Each chunk's bytes as the encoder holds them: the window before it
    // and MaxMatch positions past it.
    const auto bytesOf = [&](std::size_t number) {
        const std::size_t chunkStart = start + number * Chunk;
        const std::size_t first = chunkStart - std::min<std::size_t>(chunkStart, RingSize);
        return ChunkBytes{data.data() + first, first, std::min(data.size(), chunkStart + Chunk + MaxMatch)};
    };
    const auto check = [&](std::size_t number) {
        const std::size_t chunkEnd = std::min(data.size(), start + (number + 1) * Chunk);
        const Match* found = nullptr;
        const std::uint32_t* firsts = nullptr;
        ASSERT_EQ(chunks.MatchesFrom(start + number * Chunk, found, firsts), chunkEnd);
        for (std::size_t position = start + number * Chunk; position < chunkEnd; ++position) {
            const Match* const first = found + firsts[position - start - number * Chunk];
            const Match* const last = found + firsts[position - start - number * Chunk + 1];
            ASSERT_EQ(static_cast<std::size_t>(last - first), expected[position].size()) << "at " << position;
            for (std::size_t m = 0; m < expected[position].size(); ++m) {
                EXPECT_EQ(first[m].length, expected[position][m].length) << "at " << position;
                EXPECT_EQ(first[m].distance, expected[position][m].distance) << "at " << position;
            }
        }
    };
    MatchTree one;
    MatchTree other;
    chunks.Search(2, bytesOf(2), one);
    chunks.Search(0, bytesOf(0), other);
    chunks.Search(1, bytesOf(1), one);
    for (std::size_t number = 0; number < 3; ++number) {
        SCOPED_TRACE(number);
        check(number);
    }
}

}  // namespace
