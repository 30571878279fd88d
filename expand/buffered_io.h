#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "byte_stream.h"
#include "expand_file.h"
#include "file_layer.h"

// Size of a block read from the input or written to the output.
constexpr std::int32_t IoBlockSize = 32768;
// One block and 16 bytes that nothing touches: what the expansion has always
// obtained, so that a failing allocation gets the expansion's own message.
constexpr std::size_t IoBufferAllocSize = IoBlockSize + 16;
static_assert(IoBlockSize == MaxByteCount);

// The state of the one file expansion at a time, shared by it and the two
// callbacks below. Positions count from 1 (position p is byte p - 1), so
// that 32769 says that a full block is used up.
struct ExpandIoState {
    std::string inputPath;   // for messages only
    std::string outputPath;  // for messages only
    std::unique_ptr<std::uint8_t[]> inputBuffer;
    std::unique_ptr<std::uint8_t[]> outputBuffer;
    FileHandle inputHandle = FileNotOpen;
    FileHandle outputHandle = FileNotOpen;
    // Bytes that the last refill placed at positions 1..inputAvailable.
    std::int32_t inputAvailable = 0;
    // Position of the next input byte to hand out.
    std::uint16_t inputPosition = 1;
    // Position of the next free output byte; outputPosition - 1 bytes wait.
    std::uint16_t outputPosition = 1;
};

extern ExpandIoState ExpandIo;

// Obtains both buffers, the input's first; when either cannot be had,
// releases the other and raises ELzrw1Exception "no memory for I/O Buffers".
void AllocIoBuffers();

// Nothing read yet, nothing pending to write: the first read refills.
void SetStartState();

// One read of up to IoBlockSize bytes into the input buffer; returns the
// count, 0 at the end of the file. ELzrw1Exception "READ ERROR ON" when the
// read fails.
std::int32_t RefillInput();

// Writes the first `pending` bytes of the output buffer out.
// ELzrw1Exception "ERROR WRITING TO" when the write does not take them all.
void WriteOutput(std::int32_t pending);

// A ByteSource over bytes in memory: each call hands out up to count of
// them, and nothing (actualCount 0) once they are used up. It has no
// destructor, so that the decoder can keep it in registers.
class MemoryReader {
public:
    MemoryReader(const std::uint8_t* next, const std::uint8_t* end) : next_(next), end_(end) {}

    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        actualCount = next_ < end_ ? TakeHeld(buffer, count) : 0;
    }

    // While a byte is held: takes `wanted` (0 or 1) bytes as that many calls
    // would, sets byte to the one taken or 0, and returns true.
    bool TakeIfHeld(unsigned wanted, unsigned& byte) {
        if (next_ >= end_) {
            return false;
        }
        byte = *next_ & (0u - wanted);
        next_ += wanted;
        return true;
    }

protected:
    // Copies up to count of the held bytes, of which at least one is left.
    std::uint16_t TakeHeld(std::uint8_t* buffer, std::uint16_t count) {
        const std::ptrdiff_t unread = end_ - next_;
        const auto delivered = count <= unread ? count : static_cast<std::uint16_t>(unread);
        std::memcpy(buffer, next_, delivered);
        next_ += delivered;
        return delivered;
    }

    // The next byte to hand out, and the end of the bytes held.
    const std::uint8_t* next_;
    const std::uint8_t* end_;
};

// The reader of BufferedRead for a decoder that inlines it: it holds
// ExpandIo's input positions from its making until GiveBack, and refills
// the input buffer from the file when it is used up; at the end of the file
// it delivers nothing and tries another read on every later call.
class BufferedReader : public MemoryReader {
public:
    BufferedReader()
        : MemoryReader(ExpandIo.inputBuffer.get() + (ExpandIo.inputPosition - 1),
                       ExpandIo.inputBuffer.get() + ExpandIo.inputAvailable) {}

    void GiveBack() const {
        const std::uint8_t* const buffer = ExpandIo.inputBuffer.get();
        ExpandIo.inputPosition = static_cast<std::uint16_t>(next_ - buffer + 1);
        ExpandIo.inputAvailable = static_cast<std::int32_t>(end_ - buffer);
    }

    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        if (next_ >= end_) {
            const std::int32_t got = RefillInput();
            const std::uint8_t* const refilled = ExpandIo.inputBuffer.get();
            end_ = refilled + got;
            if (got == 0) {
                actualCount = 0;
                return;
            }
            next_ = refilled;
        }
        actualCount = TakeHeld(buffer, count);
    }
};

// A ByteSink that gathers bytes into a block of IoBlockSize and hands the
// block to writeOut(bytes, count) once the next bytes would not fit; a count
// of 0 hands on what is pending. Small and copyable for the decoder's sake.
template <typename WriteOut>
class BlockWriter : private WriteOut {
public:
    BlockWriter(std::uint8_t* block, std::int32_t pending, WriteOut writeOut)
        : WriteOut(writeOut), next_(block + pending), blockEnd_(block + IoBlockSize) {}

    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        if (count == 0) {
            Flush();
            return;
        }
        if (static_cast<std::size_t>(blockEnd_ - next_) < count) Flush();
        std::memcpy(next_, buffer, count);
        next_ += count;
        actualCount = count;
    }

    // Where the next `room` bytes go when they fit in the block, else
    // nullptr; a caller may fill them and take the first ones with Advance.
    std::uint8_t* SpaceFor(std::size_t room) const {
        return static_cast<std::size_t>(blockEnd_ - next_) >= room ? next_ : nullptr;
    }

    void Advance(std::size_t count) { next_ += count; }

    // The bytes taken, handed on or pending.
    std::int64_t Taken() const { return writtenOut_ + Pending(); }

protected:
    std::int32_t Pending() const { return static_cast<std::int32_t>(next_ - (blockEnd_ - IoBlockSize)); }

private:
    // The block then starts afresh, so that a second flush hands on nothing.
    void Flush() {
        std::uint8_t* const block = blockEnd_ - IoBlockSize;
        const std::int32_t pending = Pending();
        static_cast<WriteOut&>(*this)(block, pending);
        writtenOut_ += pending;
        next_ = block;
    }

    std::uint8_t* next_;
    std::uint8_t* blockEnd_;
    std::int64_t writtenOut_ = 0;
};

// The block of the output buffer to the output file.
struct ToOutputFile {
    void operator()(const std::uint8_t*, std::int32_t pending) const { WriteOutput(pending); }
};

// The block to a caller's sink.
struct ToSink {
    void operator()(const std::uint8_t* bytes, std::int32_t count) const {
        if (count != 0) {
            (*sink)(bytes, static_cast<std::size_t>(count));
        }
    }
    const ExpandedBytesSink* sink;
};

using SinkWriter = BlockWriter<ToSink>;

// Hands on what a SinkWriter holds.
inline void Flush(SinkWriter& writer) {
    std::uint16_t ignored = 0;
    writer(nullptr, 0, ignored);
}

// The writer of BufferedWrite for a decoder that inlines it: it holds
// ExpandIo's output position from its making until GiveBack.
class BufferedWriter : public BlockWriter<ToOutputFile> {
public:
    BufferedWriter() : BlockWriter(ExpandIo.outputBuffer.get(), ExpandIo.outputPosition - 1, {}) {}

    void GiveBack() const { ExpandIo.outputPosition = static_cast<std::uint16_t>(Pending() + 1); }
};

// BufferedReader as a ByteSource callback, one reader a call, for the tests.
// Raises ELzrw1Exception "READ ERROR ON" when a read fails.
inline void BufferedRead(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    BufferedReader reader;
    reader(buffer, count, actualCount);
    reader.GiveBack();
}

// BufferedWriter as a ByteSink callback, one writer a call, for the tests.
// Raises ELzrw1Exception "ERROR WRITING TO" when a write falls short.
inline void BufferedWrite(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    BufferedWriter writer;
    writer(buffer, count, actualCount);
    writer.GiveBack();
}
