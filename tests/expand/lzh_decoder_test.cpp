// The decoder on hand-made streams, decoded in memory one byte a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "expand_file.h"
#include "test_files.h"

namespace {

Bytes Repeat(std::uint8_t byte, std::size_t count) {
    return Bytes(count, byte);
}

struct DecodeCase {
    const char* label;
    Bytes stream;
    std::int32_t expandedSize;
    Bytes expected;
    // Bytes asked for, the stream's and those past its end.
    std::size_t sourceCalls;
    int unusedBits;
};

TEST(LzhDecode, HandMadeStreams) {
    const DecodeCase cases[] = {
        // 0x41's starting code is the 9 bits 111001101; the reader has
        // fetched one byte more than the stream holds.
        {"E6 80 gives one literal", {0xE6, 0x80}, 1, {0x41}, 3, 15},
        // Symbol 258 (10001110) is a match of 5, distance value 0 (000 000000).
        {"8E 00 00 gives five spaces", {0x8E, 0x00, 0x00}, 5, Repeat(0x20, 5), 4, 15},
        {"last match is copied whole", {0x8E, 0x00, 0x00}, 1, Repeat(0x20, 5), 4, 15},
        // All bits read as 0: literal 0x74, then symbol 313 (length 60) at
        // distance value 0.
        {"empty input reads as zero bits", {}, 3, Repeat(0x74, 61), 5, 15},
        // Distance value 4035 (11111111 000011) reaches the first preset byte.
        {"first match from the preset spaces", {0x8E, 0xFF, 0x0C}, 5, Repeat(0x20, 5), 4, 10},
        // Distance value 4095 (11111111 111111) starts at the write position,
        // a window byte that the preset also made a space.
        {"first match from behind the write position", {0x8E, 0xFF, 0xFC}, 5, Repeat(0x20, 5), 4, 10},
        {"expanded size 0 reads nothing", {0xE6, 0x80}, 0, {}, 0, 0},
        {"negative expanded size reads nothing", {0xE6, 0x80}, -1, {}, 0, 0},
        {"top bit set reads nothing", {0xE6, 0x80}, INT32_MIN, {}, 0, 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const MemoryDecode decode = DecodeInMemory(c.stream.data(), c.stream.size(), c.expandedSize);
        EXPECT_EQ(decode.output, c.expected);
        EXPECT_EQ(decode.bytesRead + static_cast<std::size_t>(decode.missingBytes), c.sourceCalls);
        EXPECT_EQ(decode.bytesRead, std::min(c.sourceCalls, c.stream.size()));
        EXPECT_EQ(decode.unusedBits, c.unusedBits);
    }
}

TEST(LzhDecode, BytesAfterTheStreamAreNotRead) {
    const Bytes stream = {0xE6, 0x80, 0x12, 0x34, 0x56};
    const MemoryDecode decode = DecodeInMemory(stream.data(), stream.size(), 1);
    EXPECT_EQ(decode.output, Bytes{0x41});
    EXPECT_EQ(decode.bytesRead, 3u);
}

TEST(LzhDecode, EachDecodeStartsFromTheSameState) {
    const Bytes stream = {0xE6, 0x80};
    DecodeInMemory(stream.data(), stream.size(), 1);
    EXPECT_EQ(DecodeInMemory(stream.data(), stream.size(), 1).output, Bytes{0x41});
}

}  // namespace
