#include "buffered_io.h"

#include "crc32.h"
#include "expand_errors.h"

ExpandIoState ExpandIo;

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
