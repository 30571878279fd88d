// The input read chunk by chunk: each chunk holds its window and its
// reach past it as the whole input would, the input is read once, in
// order, and no slot holds more than a chunk and its surroundings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input_chunks.h"
#include "sample_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(InputChunks, HoldEachChunkWithItsWindowAndReach) {
    const struct {
        std::size_t size;
        std::size_t chunk;
        std::size_t after;
    } cases[] = {{0, 65536, 4156}, {1, 65536, 4156}, {65536, 65536, 4156}, {65537, 65536, 4156},
                 {300000, 65536, 4156}, {100000, 32768, 0}, {70000, 4096, 4156}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", chunk " + std::to_string(c.chunk) + ", after " +
                     std::to_string(c.after));
        const Bytes data = Noise(c.size);
        Bytes whole = data;
        whole.insert(whole.begin(), WindowPreset, ' ');
        std::size_t read = 0;
        InputChunks chunks(
            [&](std::uint8_t* bytes, std::size_t count) {
                ASSERT_LE(read + count, data.size());
                std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(read), count, bytes);
                read += count;
            },
            data.size(), c.chunk, c.after, 3);
        ASSERT_EQ(chunks.Count(), (c.size + c.chunk - 1) / c.chunk);
        for (std::size_t number = 0; number < chunks.Count(); ++number) {
            chunks.Load(number);
            const ChunkBytes bytes = chunks.Bytes(number);
            const std::size_t start = WindowPreset + number * c.chunk;
            EXPECT_EQ(bytes.first, start - std::min<std::size_t>(start, RingSize));
            EXPECT_EQ(bytes.end, std::min(whole.size(), start + c.chunk + c.after));
            ASSERT_TRUE(std::equal(bytes.bytes, bytes.bytes + (bytes.end - bytes.first),
                                   whole.begin() + static_cast<std::ptrdiff_t>(bytes.first)))
                << "chunk " << number;
        }
        EXPECT_EQ(read, data.size());
    }
}

}  // namespace
