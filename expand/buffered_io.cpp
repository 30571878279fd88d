/*
 * Keeps the state of the running expansion and moves blocks between its files and buffers, turning
 * failed transfers into exceptions that name the file.
 */
#include "buffered_io.h"

#include <new>

#include "expand_errors.h"

ExpandIoState ExpandIo;

void AllocIoBuffers() {
    // With nothrow a failed allocation gives null, not std::bad_alloc, so the check below can
    // raise the expansion's own exception.
    ExpandIo.inputBuffer.reset(new (std::nothrow) std::uint8_t[IoBufferAllocSize]);
    if (ExpandIo.inputBuffer) {
        ExpandIo.outputBuffer.reset(new (std::nothrow) std::uint8_t[IoBufferAllocSize]);
    }
    if (!ExpandIo.inputBuffer || !ExpandIo.outputBuffer) {
        ExpandIo.inputBuffer.reset();
        throw NoMemoryForBuffers();
    }
}

void SetStartState() {
    ExpandIo.inputPosition = 1;
    ExpandIo.inputAvailable = 0;
    ExpandIo.outputPosition = 1;
}

std::int32_t RefillInput() {
    const std::int32_t got = FileRead(ExpandIo.inputHandle, ExpandIo.inputBuffer.get(), IoBlockSize);
    if (got < 0) {
        throw ReadErrorOn(ExpandIo.inputPath);
    }
    return got;
}

void WriteOutput(std::int32_t pending) {
    // A failed write gives -1 and a full volume a short count; both differ from pending.
    if (FileWrite(ExpandIo.outputHandle, ExpandIo.outputBuffer.get(), pending) != pending) {
        throw ErrorWritingTo(ExpandIo.outputPath);
    }
}
