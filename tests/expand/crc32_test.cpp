/*
 * Checks the checksum against known values, then checks that feeding the same bytes in two calls
 * gives the result of one.
 */
#include "crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::uint32_t Crc32Of(const std::string& text) {
    return Crc32Update(Crc32Start, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32Of(""), 0u);
    EXPECT_EQ(Crc32Of("a"), 0xE8B7BE43u);
    EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32Of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Pieces of every length, at every alignment, sum to the checksum of the whole.
TEST(Crc32, PiecesSumToTheWhole) {
    std::vector<std::uint8_t> bytes(1000);
    // The i / 13 term keeps the pattern from repeating every 256 bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    const std::uint32_t whole = Crc32Update(Crc32Start, bytes.data(), bytes.size());
    // Splits 0 to 9 cover an empty first piece and zero, one or two four-byte steps with differing
    // tails.
    for (std::size_t split = 0; split <= 9; ++split) {
        std::uint32_t crc = Crc32Update(Crc32Start, bytes.data(), split);
        crc = Crc32Update(crc, bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(crc, whole) << split;
    }
}

}  // namespace
