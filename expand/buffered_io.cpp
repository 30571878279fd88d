#include "buffered_io.h"

#include <cstring>

#include "expand_errors.h"

ExpandIoState ExpandIo;

namespace {

// Writes the pending output bytes from the start of the output buffer.
void FlushOutput() {
    const std::int32_t pending = ExpandIo.OutputPosition - 1;
    if (FileWrite(ExpandIo.OutputHandle, ExpandIo.OutputBuffer.get(), pending) != pending) {
        throw ErrorWritingTo(ExpandIo.OutputPath);
    }
}

}  // namespace

void BufferedRead(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    if (ExpandIo.InputPosition > ExpandIo.InputAvailable) {
        const std::int32_t got = FileRead(ExpandIo.InputHandle, ExpandIo.InputBuffer.get(), IoBlockSize);
        if (got < 0) {
            throw ReadErrorOn(ExpandIo.InputPath);
        }
        ExpandIo.InputAvailable = got;
        if (got == 0) {
            actualCount = 0;
            return;
        }
        ExpandIo.InputPosition = 1;
    }
    const std::int32_t p = ExpandIo.InputPosition;
    // Never copy past the bytes the refill delivered.
    const std::int32_t unread = ExpandIo.InputAvailable + 1 - p;
    const std::int32_t delivered = count < unread ? count : unread;
    std::memcpy(buffer, ExpandIo.InputBuffer.get() + (p - 1), static_cast<std::size_t>(delivered));
    ExpandIo.InputPosition = static_cast<std::uint16_t>(p + delivered);
    actualCount = static_cast<std::uint16_t>(delivered);
}

void BufferedWrite(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    if (count == 0) {
        FlushOutput();
        return;
    }
    if (ExpandIo.OutputPosition > IoBlockSize || ExpandIo.OutputPosition + count > IoBlockSize + 1) {
        FlushOutput();
        ExpandIo.OutputPosition = 1;
    }
    std::memcpy(ExpandIo.OutputBuffer.get() + (ExpandIo.OutputPosition - 1), buffer, count);
    ExpandIo.OutputPosition = static_cast<std::uint16_t>(ExpandIo.OutputPosition + count);
    actualCount = count;
}
