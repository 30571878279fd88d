// Bits leave most significant first, and the last partial byte is padded.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bit_writer.h"

namespace {

using Bits = std::vector<std::pair<std::uint32_t, int>>;

// For "nine bits", 0x1CD is 111001101: the first eight bits make 0xE6, and the last 1 is padded
// with seven zeros to 0x80. In "bits across bytes", 101, 00 and 111111 join to 10100111 111, which
// gives 0xA7 and 0xE0.
TEST(BitWriter, PacksMostSignificantBitFirstAndPadsTheLastByte) {
    const struct {
        const char* label;
        Bits puts;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing", {}, {}},
        {"one bit", {{1, 1}}, {0x80}},
        {"nine bits", {{0x1CD, 9}}, {0xE6, 0x80}},
        {"bits across bytes", {{0x5, 3}, {0x0, 2}, {0x3F, 6}}, {0xA7, 0xE0}},
        {"high bits of the value ignored", {{0xFF, 4}}, {0xF0}},
        {"whole word", {{0x12345678, 32}, {1, 1}}, {0x12, 0x34, 0x56, 0x78, 0x80}},
        {"zero-length put", {{0x7, 0}, {0x3, 2}}, {0xC0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> out;
        BitWriter writer([&](const std::uint8_t* bytes, std::size_t count) {
            out.insert(out.end(), bytes, bytes + count);
        });
        for (const auto& [value, count] : c.puts) {
            writer.PutBits(value, count);
        }
        // Pushes out the partial byte, so it must come before the comparison. With nothing put, it
        // adds no byte.
        writer.Flush();
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(BitWriter, HandsOnLongOutputInOrder) {
    std::vector<std::uint8_t> out;
    BitWriter writer([&](const std::uint8_t* bytes, std::size_t count) {
        out.insert(out.end(), bytes, bytes + count);
    });
    // The values repeat after 256 bytes, so most misplaced pieces show up as a wrong value.
    for (int i = 0; i < 100000; ++i) {
        writer.PutBits(static_cast<std::uint32_t>(i & 0xFF), 8);
    }
    writer.Flush();
    // Checked first, since lost or doubled output would also change the length.
    ASSERT_EQ(out.size(), 100000u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], static_cast<std::uint8_t>(i & 0xFF)) << i;
    }
}

}  // namespace
