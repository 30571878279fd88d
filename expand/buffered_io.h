#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "byte_stream.h"
#include "file_layer.h"

// Size of a block read from the input or written to the output.
constexpr std::int32_t IoBlockSize = 32768;
// Size obtained for each buffer: one block and 16 bytes that nothing reads or
// writes. The expansion has always obtained this much, and an allocation
// that fails at it gets the expansion's own message.
constexpr std::size_t IoBufferAllocSize = IoBlockSize + 16;
static_assert(IoBlockSize == MaxByteCount);

// The state of one expansion, shared by the expansion operation and the two
// callbacks below. There is one for the whole subsystem, so one expansion
// runs at a time. Positions count from 1: position p is byte p - 1, so that
// a position one past the buffer's bytes, 32769 for a full block, says that
// nothing is left to read or no room is left to write.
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
    // When set, takes the CRC-32 of every byte written to the output.
    std::uint32_t* outputCrc = nullptr;
};

extern ExpandIoState ExpandIo;

// Obtains both buffers, the input's first; when either cannot be had,
// releases the other and raises ELzrw1Exception "no memory for I/O Buffers".
void AllocIoBuffers();

// Sets the positions from which the two callbacks start: nothing read yet,
// nothing pending to write. The first read then refills the input buffer.
void SetStartState();

// Refills the input buffer with one read of up to IoBlockSize bytes from
// ExpandIo.inputHandle and returns the count read, 0 at the end of the file.
// Raises ELzrw1Exception "READ ERROR ON" when the read fails.
std::int32_t RefillInput();

// Writes the first `pending` bytes of the output buffer to
// ExpandIo.outputHandle, and sums them into ExpandIo.outputCrc when that is
// set. Raises ELzrw1Exception "ERROR WRITING TO" when the
// write does not take them all.
void WriteOutput(std::int32_t pending);

// The reader of BufferedRead as a callable for a decoder that inlines it:
// each call does what one call of BufferedRead does. It takes the buffer
// and positions from ExpandIo when made and gives the positions back in
// GiveBack; meanwhile they are its own, held as pointers, so that the
// compiler may keep them in registers (it has no destructor, which would
// keep it in memory for the unwinding). Nothing else may use ExpandIo's
// input positions in between.
class BufferedReader {
public:
    BufferedReader()
        : next_(ExpandIo.inputBuffer.get() + (ExpandIo.inputPosition - 1)),
          end_(ExpandIo.inputBuffer.get() + ExpandIo.inputAvailable) {}

    // Puts the positions back into ExpandIo.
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
        // Never copy past the bytes the refill delivered; at least one is
        // unread here.
        const std::ptrdiff_t unread = end_ - next_;
        const auto delivered = count <= unread ? count : static_cast<std::uint16_t>(unread);
        std::memcpy(buffer, next_, delivered);
        next_ += delivered;
        actualCount = delivered;
    }

    // When a byte is unread: takes `wanted` (0 or 1) bytes, as that many calls
    // of one byte would, sets byte to the one taken or 0, and returns true.
    bool TakeIfHeld(unsigned wanted, unsigned& byte) {
        if (next_ >= end_) {
            return false;
        }
        byte = *next_ & (0u - wanted);
        next_ += wanted;
        return true;
    }

private:
    // The next byte to hand out, and the end of what the last refill placed.
    const std::uint8_t* next_;
    const std::uint8_t* end_;
};

// The writer of BufferedWrite as a callable, on the same terms as
// BufferedReader: ExpandIo's output position is its own until GiveBack.
class BufferedWriter {
public:
    BufferedWriter()
        : next_(ExpandIo.outputBuffer.get() + (ExpandIo.outputPosition - 1)),
          blockEnd_(ExpandIo.outputBuffer.get() + IoBlockSize) {}

    // Puts the position back into ExpandIo.
    void GiveBack() const { ExpandIo.outputPosition = static_cast<std::uint16_t>(Pending() + 1); }

    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        if (count == 0) {
            Flush();
            return;
        }
        // The pending bytes and the new ones would exceed one block.
        if (static_cast<std::size_t>(blockEnd_ - next_) < count) Flush();
        std::memcpy(next_, buffer, count);
        next_ += count;
        actualCount = count;
    }

    // Where the next `room` bytes go when they fit in the block, so that
    // taking them writes nothing out; otherwise nullptr. A caller may fill
    // any of them and then take the first ones with Advance.
    std::uint8_t* SpaceFor(std::size_t room) const {
        return static_cast<std::size_t>(blockEnd_ - next_) >= room ? next_ : nullptr;
    }

    // Takes `count` bytes placed where SpaceFor pointed, no more than its
    // room, as that many one-byte calls would.
    void Advance(std::size_t count) { next_ += count; }

    // The bytes that this writer has taken, written out or pending.
    std::int64_t Taken() const { return writtenOut_ + Pending(); }

private:
    std::int32_t Pending() const { return static_cast<std::int32_t>(next_ - (blockEnd_ - IoBlockSize)); }

    // Writes the pending bytes out; the buffer then starts afresh, so that a
    // second flush writes nothing again.
    void Flush() {
        const std::int32_t pending = Pending();
        WriteOutput(pending);
        writtenOut_ += pending;
        next_ = blockEnd_ - IoBlockSize;
    }

    // Where the next byte goes, and the end of one block from the start of
    // the output buffer.
    std::uint8_t* next_;
    std::uint8_t* blockEnd_;
    std::int64_t writtenOut_ = 0;
};

// BufferedReader as a ByteSource, one reader for each call: the callback
// form, which the tests use (the expansion runs the reader itself, inlined
// in the decoder). It serves bytes from the input buffer and refills it
// with one read of up to IoBlockSize bytes when it is used up. At the end
// of the file it delivers nothing (actualCount 0) and tries one more read on
// every later call. Raises ELzrw1Exception "READ ERROR ON" when a read
// fails. A count above the bytes still unread in the buffer delivers only
// those.
inline void BufferedRead(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    BufferedReader reader;
    reader(buffer, count, actualCount);
    reader.GiveBack();
}

// BufferedWriter as a ByteSink, one writer for each call: the callback form,
// which the tests use (the expansion runs the writer itself). It gathers
// bytes and writes them in blocks of IoBlockSize once the next byte would
// not fit; a count of 0 writes out what is pending, after which nothing is
// pending. Raises ELzrw1Exception "ERROR WRITING TO" when a write does not
// take all pending bytes.
inline void BufferedWrite(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    BufferedWriter writer;
    writer(buffer, count, actualCount);
    writer.GiveBack();
}
