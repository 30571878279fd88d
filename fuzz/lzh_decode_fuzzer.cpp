// Feeds arbitrary streams, as compressed payload files, to the decoder: it
// must stay inside its tables and window, produce nothing for a size of 0 or
// less, and otherwise stop after at least the size and at most MaxMatch - 1
// bytes past it. A run costs time with the size decoded, so a size beyond what
// the stream could well expand to is folded into the range up to its length.
#include <cstdint>

#include "expand_file.h"
#include "fuzz_support.h"
#include "hzl_container.h"
#include "lzh_format.h"

namespace {

// Sizes up to this many bytes per stream byte are taken as they stand: real
// files seldom expand more (a stream can reach about 48).
constexpr std::int64_t TakenBytesPerStreamByte = 8;
// Room above the stream's length, so that a short or empty stream can run on
// into the zero bits that stand for the missing bytes.
constexpr std::int64_t SizeSlack = 64;

std::int32_t SizeToDecode(std::int32_t declared, std::size_t streamSize) {
    const auto stream = static_cast<std::int64_t>(streamSize);
    if (declared <= TakenBytesPerStreamByte * stream + SizeSlack) {
        return declared;
    }
    return static_cast<std::int32_t>(declared % (stream + SizeSlack + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < static_cast<std::size_t>(HzlHeaderSize)) {
        return 0;
    }
    const std::uint8_t* stream = data + HzlHeaderSize;
    const std::size_t streamSize = size - HzlHeaderSize;
    const std::int32_t expandedSize =
        SizeToDecode(static_cast<std::int32_t>(ReadLe32(data + HzlExpandedSizeOffset)), streamSize);

    const MemoryDecode decode = DecodeInMemory(stream, streamSize, expandedSize);
    const auto produced = static_cast<std::int64_t>(decode.output.size());
    if (expandedSize <= 0) {
        Require(produced == 0 && decode.missingBytes == 0, "a size of 0 or less reads and writes nothing");
    } else {
        Require(produced >= expandedSize, "the decoder produces the size");
        Require(produced <= expandedSize + MaxMatch - 1, "only the last match runs past the size");
    }
    Require(decode.unusedBits >= 0 && decode.unusedBits <= 16, "at most 16 bits are held ahead");
    return 0;
}
