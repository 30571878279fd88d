#include "buffered_io.h"

#include <new>

#include "crc32.h"
#include "expand_errors.h"

ExpandIoState ExpandIo;

void AllocIoBuffers() {
    ExpandIo.InputBuffer.reset(new (std::nothrow) std::uint8_t[IoBufferAllocSize]);
    if (ExpandIo.InputBuffer) {
        ExpandIo.OutputBuffer.reset(new (std::nothrow) std::uint8_t[IoBufferAllocSize]);
    }
    if (!ExpandIo.InputBuffer || !ExpandIo.OutputBuffer) {
        ExpandIo.InputBuffer.reset();
        throw NoMemoryForBuffers();
    }
}

void SetStartState() {
    ExpandIo.InputPosition = 1;
    ExpandIo.InputAvailable = 0;
    ExpandIo.OutputPosition = 1;
}

std::int32_t RefillInput() {
    const std::int32_t got = FileRead(ExpandIo.InputHandle, ExpandIo.InputBuffer.get(), IoBlockSize);
    if (got < 0) {
        throw ReadErrorOn(ExpandIo.InputPath);
    }
    return got;
}

void WriteOutput(std::int32_t pending) {
    if (FileWrite(ExpandIo.OutputHandle, ExpandIo.OutputBuffer.get(), pending) != pending) {
        throw ErrorWritingTo(ExpandIo.OutputPath);
    }
    if (ExpandIo.OutputCrc != nullptr) {
        *ExpandIo.OutputCrc = Crc32Update(*ExpandIo.OutputCrc, ExpandIo.OutputBuffer.get(),
                                          static_cast<std::size_t>(pending));
    }
}
