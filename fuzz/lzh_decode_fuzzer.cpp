// Feeds arbitrary bit streams to the decoder: it must stay inside its tables
// and window and stop after at most MaxMatch - 1 bytes past the asked size.
// Input: a 2-byte little-endian expanded size, then the stream.
#include <cstdint>
#include <cstdlib>

#include "lzh_decoder.h"
#include "lzh_model.h"

namespace {

const std::uint8_t* streamNext = nullptr;
const std::uint8_t* streamEnd = nullptr;
std::int64_t produced = 0;

void FuzzSource(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    actualCount = 0;
    if (count == 1 && streamNext < streamEnd) {
        *buffer = *streamNext++;
        actualCount = 1;
    }
}

void FuzzSink(const std::uint8_t*, std::uint16_t count, std::uint16_t& actualCount) {
    produced += count;
    actualCount = count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::int32_t expandedSize = data[0] | data[1] << 8;
    streamNext = data + 2;
    streamEnd = data + size;
    produced = 0;
    const int unusedBits = LzhDecode(expandedSize, FuzzSource, FuzzSink);
    if (produced < expandedSize || produced > expandedSize + MaxMatch - 1 || unusedBits < 0 ||
        unusedBits > 16) {
        std::abort();
    }
    return 0;
}
