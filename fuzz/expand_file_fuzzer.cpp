// Feeds arbitrary compressed payload files, huge and negative sizes included,
// to the expansions from a file and from memory: both must give the header's
// size of what the decoder makes of the stream, or fail alike with one of the
// subsystem's own exceptions, the file's leaving no output.
#include <cstdint>
#include <cstring>
#include <string>

#include "exception.h"
#include "expand_file.h"
#include "fuzz_support.h"
#include "hzl_container.h"

namespace {

// The class and text of the expansion's failure; empty on success.
template <typename Expansion>
std::string FailureOf(Expansion expansion) {
    try {
        expansion();
    } catch (const Exception& failure) {
        Require(std::strcmp(failure.ClassName(), "ELzrw1Exception") == 0 ||
                    std::strcmp(failure.ClassName(), "ElzhException") == 0,
                "failures are the subsystem's own");
        return std::string(failure.ClassName()) + ": " + failure.Message();
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = ScratchFolder() + "/in.ex_";
    static const std::string output = ScratchFolder() + "/out";

    WriteWholeFile(input, data, size);
    // Compared within the run: libFuzzer's own descriptors (a symbolizer's
    // pipes, say) may come and go between runs.
    const int freeDescriptor = NextDescriptor();
    const std::string fileFailure =
        FailureOf([] { Require(DoExpandFile(input, output) == 1, "a successful expansion returns 1"); });
    Require(NextDescriptor() == freeDescriptor, "every file opened is closed again");
    Bytes inMemory;
    const std::string memoryFailure = FailureOf([&] { inMemory = ExpandBytes(data, size, input); });
    Require(memoryFailure == fileFailure, "the expansions from a file and from memory fail alike");
    if (!fileFailure.empty()) {
        Require(!FileExists(output), "a failed expansion leaves no output");
        return 0;
    }

    // Only a whole header can have succeeded.
    const auto expandedSize = static_cast<std::int32_t>(ReadLe32(data + HzlExpandedSizeOffset));
    const MemoryDecode decode = DecodeInMemory(data + HzlHeaderSize, size - HzlHeaderSize, expandedSize);
    Require(decode.unusedBits >= 8 * decode.missingBytes, "a successful stream is not cut short");
    Require(decode.output.size() == static_cast<std::size_t>(expandedSize), "a successful stream ends at the size");
    Require(ReadWholeFile(output) == decode.output, "the output holds what the stream decodes to");
    Require(inMemory == decode.output, "the expansion in memory holds what the stream decodes to");
    return 0;
}
