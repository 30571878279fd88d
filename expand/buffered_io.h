#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "byte_stream.h"
#include "file_layer.h"

// Size of a block read from the input or written to the output.
constexpr std::int32_t IoBlockSize = 32768;
// Size obtained for each buffer; only the first IoBlockSize bytes are used.
constexpr std::size_t IoBufferAllocSize = 32784;
static_assert(IoBlockSize == MaxByteCount);

// The state of one expansion, shared by the expansion operation and the two
// callbacks below. There is one for the whole subsystem, so one expansion
// runs at a time. Positions count from 1: position p is byte p - 1.
struct ExpandIoState {
    std::string InputPath;   // for messages only
    std::string OutputPath;  // for messages only
    std::unique_ptr<std::uint8_t[]> InputBuffer;
    std::unique_ptr<std::uint8_t[]> OutputBuffer;
    FileHandle InputHandle = FileNotOpen;
    FileHandle OutputHandle = FileNotOpen;
    // Bytes that the last refill placed at positions 1..InputAvailable.
    std::int32_t InputAvailable = 0;
    // Position of the next input byte to hand out.
    std::uint16_t InputPosition = 1;
    // Position of the next free output byte; OutputPosition - 1 bytes wait.
    std::uint16_t OutputPosition = 1;
};

extern ExpandIoState ExpandIo;

// The ByteSource over ExpandIo.InputHandle. Serves bytes from the input
// buffer and refills it with one read of up to IoBlockSize bytes when it is
// used up. At the end of the file it delivers nothing (actualCount 0) and
// tries one more read on every later call. Raises ELzrw1Exception "READ
// ERROR ON" when a read fails. A count above the bytes still unread in the
// buffer delivers only those; the decoder always asks for 1.
void BufferedRead(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount);

// The ByteSink over ExpandIo.OutputHandle. Gathers bytes and writes them in
// blocks of IoBlockSize once the next byte would not fit; a count of 0
// writes out what is pending. Raises ELzrw1Exception "ERROR WRITING TO" when
// a write does not take all pending bytes.
void BufferedWrite(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount);
