#include "buffered_io.h"
#include "expand_file.h"
#include "lzh_decoder.h"

namespace {

// Hands each block on to the output.
struct ToOutput {
    void operator()(const std::uint8_t* bytes, std::int32_t count) const {
        output->insert(output->end(), bytes, bytes + count);
    }
    std::vector<std::uint8_t>* output;
};

using MemoryWriter = BlockWriter<ToOutput>;

// The stream one byte a call, as plain callbacks serve it, counted.
struct CountedReader {
    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        reader(buffer, count, actualCount);
        decode->bytesRead += actualCount;
        if (actualCount != count) {
            ++decode->missingBytes;
        }
    }
    MemoryReader reader;
    MemoryDecode* decode;
};

// A writer's one-byte calls alone, so that the decoder puts no bytes in place.
struct CallsOnly {
    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        (*writer)(buffer, count, actualCount);
    }
    MemoryWriter* writer;
};

}  // namespace

MemoryDecode DecodeInMemory(const std::uint8_t* stream, std::size_t size, std::int32_t expandedSize) {
    MemoryDecode decode;
    std::uint8_t block[IoBlockSize];
    MemoryWriter writer(block, 0, ToOutput{&decode.output});
    CountedReader source{MemoryReader(stream, stream + size), &decode};
    CallsOnly sink{&writer};
    decode.unusedBits = LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
    std::uint16_t ignored = 0;
    writer(nullptr, 0, ignored);
    return decode;
}
