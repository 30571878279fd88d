#include "expand_file.h"

#include <cstdint>

#include "buffered_io.h"
#include "expand_errors.h"
#include "file_layer.h"
#include "hzl_container.h"
#include "hzl_stream.h"

namespace {

// The one clean-up of an expansion, run on every way out. Until Complete, the
// expansion has failed: the output, once created, is closed and deleted first
// and never flushed.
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

// Decodes the stream into the output and flushes it. A function of its own,
// so that the compiler shapes the loop apart from the clean-up around it.
void ExpandStream(std::int32_t expandedSize, const std::string& inputPath) {
    SetStartState();
    // After a failure the positions are not given back: the expansion is
    // abandoned.
    BufferedWriter sink;
    DecodeHzlStream(expandedSize, BufferedReader(), sink, inputPath);
    std::uint16_t ignored = 0;
    sink(nullptr, 0, ignored);
    sink.GiveBack();
}

// Takes the buffers and opens the input, whose file cleanup closes.
void OpenInput(const std::string& inputPath, const std::string& outputPath) {
    ExpandIo.inputPath = inputPath;
    ExpandIo.outputPath = outputPath;
    AllocIoBuffers();
    ExpandIo.inputHandle = FileOpenRead(inputPath);
    if (ExpandIo.inputHandle < 0) {
        throw InputNotFound(inputPath);
    }
}

}  // namespace

int DoExpandFile(const std::string& inputPath, const std::string& outputPath) {
    ExpandIo.inputHandle = FileNotOpen;
    ExpandIo.outputHandle = FileNotOpen;
    ExpandCleanup cleanup;
    OpenInput(inputPath, outputPath);
    ExpandIo.outputHandle = FileCreate(outputPath);
    if (ExpandIo.outputHandle < 0) {
        throw OutputNotOpened(outputPath);
    }
    ExpandStream(ReadHzlHeader(ReadHeaderField, inputPath), inputPath);
    cleanup.Complete();
    return 1;
}

void ExpandFileInto(const std::string& inputPath, const ExpandedBytesSink& sink) {
    ExpandIo.inputHandle = FileNotOpen;
    ExpandIo.outputHandle = FileNotOpen;
    ExpandCleanup cleanup;
    OpenInput(inputPath, "");
    const std::int32_t expandedSize = ReadHzlHeader(ReadHeaderField, inputPath);
    SetStartState();
    SinkWriter writer(ExpandIo.outputBuffer.get(), 0, ToSink{&sink});
    DecodeHzlStream(expandedSize, BufferedReader(), writer, inputPath);
    Flush(writer);
    cleanup.Complete();
}

int ExpandFile(const std::string& inputPath, const std::string& outputPath) {
    try {
        return DoExpandFile(inputPath, outputPath);
    } catch (...) {
        return -1;
    }
}
