#include "buffered_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

#include "expand_errors.h"
#include "test_files.h"

namespace {

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

// Prepares the module state as the expansion operation does, and closes the
// files and releases the buffers again; a table runs one round per case.
class BufferedIo : public testing::Test {
protected:
    void SetUp() override { StartState(); }
    void TearDown() override { EndState(); }

    void StartState() {
        AllocIoBuffers();
        SetStartState();
    }

    void EndState() {
        for (FileHandle* handle : {&ExpandIo.inputHandle, &ExpandIo.outputHandle}) {
            if (*handle > 0) {
                FileClose(*handle);
            }
            *handle = FileNotOpen;
        }
        ExpandIo.inputBuffer.reset();
        ExpandIo.outputBuffer.reset();
    }

    void OpenInput(const std::string& path) {
        ExpandIo.inputPath = path;
        ExpandIo.inputHandle = FileOpenRead(path);
        ASSERT_GT(ExpandIo.inputHandle, 0);
    }

    // Starts afresh with an input of `size` pattern bytes open for reading,
    // in a file named after `name` and the size; returns the bytes.
    Bytes StartWithInput(const std::string& name, std::size_t size) {
        StartState();
        const Bytes content = Pattern(size);
        const std::string path = folder.File(name + std::to_string(size));
        WriteBytes(path, content);
        OpenInput(path);
        return content;
    }

    void CreateOutput(const std::string& path) {
        ExpandIo.outputPath = path;
        ExpandIo.outputHandle = FileCreate(path);
        ASSERT_GT(ExpandIo.outputHandle, 0);
    }

    TempFolder folder;
};

TEST_F(BufferedIo, ReadServesEveryByteThenNothing) {
    for (const std::size_t size : {0u, 1u, 32767u, 32768u, 32769u, 65536u, 70000u}) {
        SCOPED_TRACE(size);
        const Bytes content = StartWithInput("in", size);

        Bytes served;
        std::uint16_t got = 1;
        for (std::size_t n = 0; n < size; ++n) {
            std::uint8_t byte = 0;
            BufferedRead(&byte, 1, got);
            ASSERT_EQ(got, 1) << n;
            served.push_back(byte);
            // A full block is kept until its last byte is served.
            ASSERT_EQ(ExpandIo.inputAvailable, static_cast<std::int32_t>(std::min<std::size_t>(
                                                   32768, size - n / 32768 * 32768)));
        }
        EXPECT_EQ(served, content);
        for (int after = 0; after < 2; ++after) {
            std::uint8_t untouched = 0xAB;
            BufferedRead(&untouched, 1, got);
            EXPECT_EQ(got, 0);
            EXPECT_EQ(untouched, 0xAB);
            EXPECT_EQ(ExpandIo.inputAvailable, 0);
        }
        EndState();
    }
}

// The reader's take without a branch serves the bytes that one-byte calls
// would, in the same order, and declines, taking nothing, only where a call
// would have to refill.
TEST_F(BufferedIo, TakeIfHeldServesWhatCallsWouldAndDeclinesAtEachRefill) {
    for (const std::size_t size : {0u, 1u, 32767u, 32768u, 32769u, 70000u}) {
        SCOPED_TRACE(size);
        const Bytes content = StartWithInput("take", size);

        BufferedReader reader;
        Bytes served;
        std::size_t declined = 0;
        std::uint16_t got = 1;
        for (std::size_t step = 0; got == 1; ++step) {
            // Every third step wants nothing, and must take nothing.
            const unsigned wanted = step % 3 == 0 ? 0u : 1u;
            unsigned byte = 0xFFFF;
            if (reader.TakeIfHeld(wanted, byte)) {
                ASSERT_LT(served.size(), size);
                ASSERT_EQ(byte, wanted == 1 ? content[served.size()] : 0u) << step;
                if (wanted == 1) {
                    served.push_back(static_cast<std::uint8_t>(byte));
                }
                continue;
            }
            ASSERT_EQ(byte, 0xFFFFu);
            // Declined only with the buffer used up: the call refills.
            ASSERT_TRUE(served.size() % 32768 == 0 || served.size() == size) << step;
            ++declined;
            std::uint8_t next = 0;
            reader(&next, 1, got);
            if (got == 1) {
                served.push_back(next);
            }
        }
        EXPECT_EQ(served, content);
        // One decline per read: each block, then the read that finds the end.
        EXPECT_EQ(declined, (size + 32767) / 32768 + 1);
        EndState();
    }
}

TEST_F(BufferedIo, WriteGoesOutInFullBlocksWhenTheNextByteArrives) {
    struct WriteCase {
        std::size_t size;
        std::uintmax_t onDiskBeforeFlush;
    };
    const WriteCase cases[] = {{0, 0}, {1, 0}, {32768, 0}, {32769, 32768}, {65536, 32768}, {65537, 65536}};
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.size);
        StartState();
        const Bytes content = Pattern(c.size);
        const std::string path = folder.File("out" + std::to_string(c.size));
        CreateOutput(path);
        std::uint16_t taken = 0;
        for (const std::uint8_t byte : content) {
            BufferedWrite(&byte, 1, taken);
            ASSERT_EQ(taken, 1);
        }
        EXPECT_EQ(std::filesystem::file_size(path), c.onDiskBeforeFlush);
        BufferedWrite(nullptr, 0, taken);
        EndState();
        EXPECT_EQ(ReadBytes(path), content);
    }
}

// Bytes placed where SpaceFor points and taken with Advance go out as the
// same bytes through one-byte calls would: SpaceFor offers room only while
// the block holds it without a write, and what is filled past the bytes
// taken is not written.
TEST_F(BufferedIo, SpaceForOffersOnlyRoomLeftInTheBlock) {
    const std::string path = folder.File("placed");
    CreateOutput(path);
    BufferedWriter writer;
    const Bytes content = Pattern(70000);
    std::size_t placed = 0;
    std::uint16_t taken = 0;
    while (placed < content.size()) {
        const std::size_t run = std::min<std::size_t>(1 + placed % 61, content.size() - placed);
        const std::size_t inBlock = placed % 32768 == 0 && placed != 0 ? 32768 : placed % 32768;
        std::uint8_t* const space = writer.SpaceFor(64);
        ASSERT_EQ(space != nullptr, 32768 - inBlock >= 64) << placed;
        if (space == nullptr) {
            writer(&content[placed], 1, taken);
            ++placed;
            continue;
        }
        std::fill_n(space, 64, std::uint8_t{0xEE});
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(placed), run, space);
        writer.Advance(run);
        placed += run;
        ASSERT_EQ(writer.Taken(), static_cast<std::int64_t>(placed));
    }
    writer.GiveBack();
    EXPECT_EQ(std::filesystem::file_size(path), 65536u);
    BufferedWrite(nullptr, 0, taken);
    EndState();
    EXPECT_EQ(ReadBytes(path), content);
}

TEST_F(BufferedIo, EveryFlushWritesWhatIsPendingOnce) {
    // Runs of bytes, each followed by a flush; the last by two.
    const std::vector<std::vector<std::size_t>> cases = {{5}, {5, 3}, {0}, {0, 4}, {32768, 1}, {32767, 2, 32768}};
    for (const auto& runs : cases) {
        SCOPED_TRACE(testing::PrintToString(runs));
        StartState();
        const std::string path = folder.File("flushed");
        CreateOutput(path);
        Bytes expected;
        std::uint16_t taken = 0;
        for (const std::size_t run : runs) {
            for (const std::uint8_t byte : Pattern(run)) {
                BufferedWrite(&byte, 1, taken);
                expected.push_back(byte);
            }
            BufferedWrite(nullptr, 0, taken);
        }
        BufferedWrite(nullptr, 0, taken);
        EndState();
        EXPECT_EQ(ReadBytes(path), expected);
    }
}

#ifndef _WIN32
// Host only: the POSIX layer opens these devices as it opens any file.
TEST_F(BufferedIo, WriteThatTheVolumeRefusesNamesTheOutput) {
    CreateOutput("/dev/full");
    std::uint16_t taken = 0;
    const std::uint8_t byte = 1;
    BufferedWrite(&byte, 1, taken);
    try {
        BufferedWrite(nullptr, 0, taken);
        ADD_FAILURE() << "no exception";
    } catch (const ELzrw1Exception& failure) {
        EXPECT_EQ(failure.Message(), "Lzrw1 : ERROR WRITING TO /dev/full !");
    }
}

TEST_F(BufferedIo, FailedRefillNamesTheInput) {
    // Reading a process's memory at address 0 always fails.
    OpenInput("/proc/self/mem");
    std::uint8_t byte = 0;
    std::uint16_t got = 0;
    try {
        BufferedRead(&byte, 1, got);
        ADD_FAILURE() << "no exception";
    } catch (const ELzrw1Exception& failure) {
        EXPECT_EQ(failure.Message(), "Lzrw1/LZH : READ ERROR ON /proc/self/mem !");
    }
}
#endif

}  // namespace
