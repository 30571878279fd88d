#include "lzh_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "expand_errors.h"
#include "test_files.h"

namespace {

// The memory behind the test's source and sink; the callbacks take no context.
struct MemoryIo {
    Bytes input;
    std::size_t position = 0;
    int sourceCalls = 0;
    int failAtSourceCall = 0;
    Bytes output;
    int failAtSinkCall = 0;
};

MemoryIo io;

void MemorySource(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    ASSERT_EQ(count, 1);
    if (++io.sourceCalls == io.failAtSourceCall) {
        throw ELzrw1Exception("source failed");
    }
    if (io.position < io.input.size()) {
        buffer[0] = io.input[io.position++];
        actualCount = 1;
    } else {
        actualCount = 0;
    }
}

void MemorySink(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    ASSERT_EQ(count, 1);
    io.output.push_back(buffer[0]);
    if (static_cast<int>(io.output.size()) == io.failAtSinkCall) {
        throw ELzrw1Exception("sink failed");
    }
    actualCount = count;
}

int Decode(const Bytes& stream, std::int32_t expandedSize) {
    io = MemoryIo{};
    io.input = stream;
    return LzhDecode(expandedSize, MemorySource, MemorySink);
}

Bytes Repeat(std::uint8_t byte, std::size_t count) {
    return Bytes(count, byte);
}

struct DecodeCase {
    const char* label;
    Bytes stream;
    std::int32_t expandedSize;
    Bytes expected;
    int sourceCalls;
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
        const int unused = Decode(c.stream, c.expandedSize);
        EXPECT_EQ(io.output, c.expected);
        EXPECT_EQ(io.sourceCalls, c.sourceCalls);
        EXPECT_EQ(unused, c.unusedBits);
    }
}

TEST(LzhDecode, BytesAfterTheStreamAreNotRead) {
    Decode({0xE6, 0x80, 0x12, 0x34, 0x56}, 1);
    EXPECT_EQ(io.output, Bytes{0x41});
    EXPECT_EQ(io.position, 3u);
}

TEST(LzhDecode, FailuresOfTheCallbacksPassThroughUnchanged) {
    struct FailCase {
        const char* label;
        int failAtSourceCall;
        int failAtSinkCall;
        const char* message;
        std::size_t bytesSent;
    };
    const FailCase cases[] = {
        {"first source call", 1, 0, "source failed", 0},
        {"source call inside the distance", 3, 0, "source failed", 0},
        {"first sink call", 0, 1, "sink failed", 1},
        {"sink call inside the match", 0, 3, "sink failed", 3},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.label);
        io = MemoryIo{};
        io.input = {0x8E, 0x00, 0x00};
        io.failAtSourceCall = c.failAtSourceCall;
        io.failAtSinkCall = c.failAtSinkCall;
        try {
            LzhDecode(5, MemorySource, MemorySink);
            ADD_FAILURE() << "no exception";
        } catch (const ELzrw1Exception& failure) {
            EXPECT_EQ(failure.Message(), c.message);
        }
        EXPECT_EQ(io.output.size(), c.bytesSent);
    }
}

TEST(LzhDecode, EachDecodeStartsFromTheSameState) {
    Decode({0xE6, 0x80}, 1);
    Decode({0xE6, 0x80}, 1);
    EXPECT_EQ(io.output, Bytes{0x41});
}

}  // namespace
