// Packs arbitrary bytes as `hzl pack` does and expands the result as the
// launcher does, both in memory: every input must come back byte for byte,
// through a stream that is neither cut short nor runs past the size.
//
// Each input is packed once, at one effort and on one or two threads, as its
// length chooses; the stream does not depend on the threads, and mutations
// reach every choice. Input: the bytes as they stand or, when the first byte
// is RepeatMark, the bytes after the second repeated to (second byte + 1) x
// 272 bytes (up to 68 KiB), each copy's first byte set to its number: long,
// far matches across the encoder's block and chunk edges from a small input.
// Such repeats are the slowest to parse at the best effort, so one in eight
// gets it and the rest the fast one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exception.h"
#include "expand_file.h"
#include "fuzz_support.h"
#include "hzl_container.h"
#include "lzh_encoder.h"

namespace {

constexpr std::uint8_t RepeatMark = 0xFF;
constexpr std::size_t RepeatUnit = 272;
// Inputs taken as they stand are cut here: past a few blocks, longer random
// bytes reach no new path, while the repeats reach the chunk edges.
constexpr std::size_t MostPlainBytes = 16384;

Bytes BytesToPack(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != RepeatMark) {
        return Bytes(data, data + std::min(size, MostPlainBytes));
    }
    const Bytes copy(data + 2, data + size);
    Bytes bytes;
    if (copy.empty()) {
        return bytes;
    }
    const std::size_t length = (static_cast<std::size_t>(data[1]) + 1) * RepeatUnit;
    bytes.reserve(length);
    for (std::size_t number = 0; bytes.size() < length; ++number) {
        const std::size_t start = bytes.size();
        bytes.insert(bytes.end(), copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(copy.size(), length - start)));
        bytes[start] = static_cast<std::uint8_t>(number);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes = BytesToPack(data, size);
    const bool repeated = size >= 2 && data[0] == RepeatMark;
    const bool best = repeated ? size % 8 == 0 : size % 2 == 0;
    const int threads = size % 4 >= 2 ? 2 : 1;
    Bytes packed(HzlHeaderSize);
    WriteHzlHeader(packed.data(), static_cast<std::uint32_t>(bytes.size()));
    try {
        std::size_t offset = 0;
        LzhEncode(
            bytes.size(),
            [&](std::uint8_t* to, std::size_t count) {
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, to);
                offset += count;
            },
            [&](const std::uint8_t* stream, std::size_t count) { packed.insert(packed.end(), stream, stream + count); },
            {}, best ? EncodeEffort::Best : EncodeEffort::Fast, threads);
        // ExpandBytes fails on a stream cut short or running past its size.
        Require(ExpandBytes(packed.data(), packed.size(), "packed.ex_") == bytes, "the packed bytes expand to the input");
    } catch (const Exception& failure) {
        std::fprintf(stderr, "%s: %s\n", failure.ClassName(), failure.Message().c_str());
        std::abort();
    }
    return 0;
}
