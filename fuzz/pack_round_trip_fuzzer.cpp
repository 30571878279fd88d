// Packs arbitrary bytes as `hzl pack` does and expands the result as the
// launcher does: every input must come back byte for byte, through a stream
// that is neither cut short nor runs past the size.
//
// Each input is packed once, at the effort and on the threads that its
// length chooses (odd: the fast effort, even: the default; two threads where
// the length is 2 or 3 modulo 4, else one), so that a run spends its time on
// new inputs rather than on packing each one four ways; the stream does not
// depend on the threads, and the mutations reach every choice.
//
// Input: the bytes to pack as they stand, or, when the first byte is
// RepeatMark, the bytes after the second repeated to (second byte + 1) x 272
// bytes (up to 68 KiB),
// each copy's first byte set to its number. That reaches inputs past the
// encoder's block and chunk edges (4 KiB, 32 KiB, 64 KiB) with long and far
// matches from a small input, while most inputs stay small and quick.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exception.h"
#include "expand_file.h"
#include "fuzz_support.h"
#include "lzh_encoder.h"
#include "pack_file.h"

namespace {

constexpr std::uint8_t RepeatMark = 0xFF;
constexpr std::size_t RepeatUnit = 272;

Bytes BytesToPack(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != RepeatMark) {
        return Bytes(data, data + size);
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
    static const std::string plain = ScratchFolder() + "/plain";
    static const std::string packed = ScratchFolder() + "/packed.ex_";
    static const std::string expanded = ScratchFolder() + "/expanded";

    const Bytes bytes = BytesToPack(data, size);
    WriteWholeFile(plain, bytes.data(), bytes.size());
    const EncodeEffort effort = size % 2 == 1 ? EncodeEffort::Fast : EncodeEffort::Best;
    const int threads = size % 4 >= 2 ? 2 : 1;
    try {
        PackFile(plain, packed, {}, effort, threads);
        // DoExpandFile fails on a stream cut short or running past its size.
        Require(DoExpandFile(packed, expanded) == 1, "the packed file expands");
    } catch (const Exception& failure) {
        std::fprintf(stderr, "%s: %s\n", failure.ClassName(), failure.Message().c_str());
        std::abort();
    }
    Require(ReadWholeFile(expanded) == bytes, "the expanded file is the packed one");
    return 0;
}
