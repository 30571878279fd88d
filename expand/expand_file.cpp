#include "expand_file.h"

#include <cstdint>

#include "buffered_io.h"
#include "expand_errors.h"
#include "file_layer.h"
#include "hzl_container.h"
#include "lzh_decode_loop.h"

namespace {

// The buffered reader, stopping a stream cut short at once. The decoder's bit
// reader holds at most 16 bits ahead and fetches only inside a read that
// consumes a bit, so when a second byte past the end is asked for, bits of
// the first one are being used.
class CheckedReader {
public:
    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        reader_(buffer, count, actualCount);
        if (actualCount != count) {
            ++missingBytes_;
            if (missingBytes_ > 1) {
                throw UnexpectedEndOf(ExpandIo.inputPath);
            }
        }
    }

    // Never finds the input at its end: it takes nothing when no byte is held.
    bool TakeIfHeld(unsigned wanted, unsigned& byte) { return reader_.TakeIfHeld(wanted, byte); }

    // Requests that found the input at its end.
    int MissingBytes() const { return missingBytes_; }

    void GiveBack() const { reader_.GiveBack(); }

private:
    BufferedReader reader_;
    int missingBytes_ = 0;
};

// The one clean-up of an expansion, run on every way out. Until Complete is
// called the expansion has failed: the output, once created, is closed and
// deleted before anything else, and never flushed. Then the input is closed,
// a kept output flushed and closed, and the buffers released.
class ExpandCleanup {
public:
    ExpandCleanup() = default;
    ExpandCleanup(const ExpandCleanup&) = delete;
    ExpandCleanup& operator=(const ExpandCleanup&) = delete;

    // The output holds the whole expansion and is kept.
    void Complete() { complete_ = true; }

    ~ExpandCleanup() {
        if (!complete_ && ExpandIo.outputHandle > 0) {
            FileClose(ExpandIo.outputHandle);
            ExpandIo.outputHandle = FileNotOpen;
            FileDelete(ExpandIo.outputPath);
        }
        if (ExpandIo.inputHandle > 0) {
            FileClose(ExpandIo.inputHandle);
        }
        if (ExpandIo.outputHandle > 0) {
            FileFlush(ExpandIo.outputHandle);
            FileClose(ExpandIo.outputHandle);
        }
        ExpandIo.inputHandle = FileNotOpen;
        ExpandIo.outputHandle = FileNotOpen;
        ExpandIo.inputBuffer.reset();
        ExpandIo.outputBuffer.reset();
    }

private:
    bool complete_ = false;
};

// One header field, read straight from the input file, not through the
// input buffer.
std::uint32_t ReadHeaderField() {
    std::uint8_t bytes[4] = {};
    if (FileRead(ExpandIo.inputHandle, bytes, sizeof bytes) != static_cast<std::int32_t>(sizeof bytes)) {
        throw ErrorReadingFrom(ExpandIo.inputPath);
    }
    return ReadLe32(bytes);
}

// Checks the header, decodes the stream into the output and flushes it.
void ExpandStream() {
    const std::int32_t expandedSize = ReadHzlHeader(ReadHeaderField, ExpandIo.inputPath);

    SetStartState();

    // The decoder inlines both. After a failure the positions are not put
    // back: the expansion is abandoned.
    CheckedReader source;
    BufferedWriter sink;
    const int unusedBits = LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
    source.GiveBack();
    sink.GiveBack();
    // Reading ahead into a missing byte is fine; using its bits is not.
    if (unusedBits < 8 * source.MissingBytes()) {
        throw UnexpectedEndOf(ExpandIo.inputPath);
    }
    if (sink.Taken() > expandedSize) {
        throw DataPastExpandedSize(ExpandIo.inputPath);
    }
    std::uint16_t ignored = 0;
    sink(nullptr, 0, ignored);
    sink.GiveBack();
}

}  // namespace

int DoExpandFile(const std::string& inputPath, const std::string& outputPath) {
    ExpandIo.inputPath = inputPath;
    ExpandIo.outputPath = outputPath;
    AllocIoBuffers();
    ExpandIo.inputHandle = FileNotOpen;
    ExpandIo.outputHandle = FileNotOpen;
    ExpandCleanup cleanup;

    ExpandIo.inputHandle = FileOpenRead(inputPath);
    if (ExpandIo.inputHandle < 0) {
        throw InputNotFound(inputPath);
    }
    ExpandIo.outputHandle = FileCreate(outputPath);
    if (ExpandIo.outputHandle < 0) {
        throw OutputNotOpened(outputPath);
    }
    ExpandStream();
    cleanup.Complete();
    return 1;
}

int ExpandFile(const std::string& inputPath, const std::string& outputPath) {
    try {
        return DoExpandFile(inputPath, outputPath);
    } catch (...) {
        return -1;
    }
}
