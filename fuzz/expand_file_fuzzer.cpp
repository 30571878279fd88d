// Feeds arbitrary compressed payload files to the expansion operation. It
// must either write exactly the bytes that the decoder makes of the stream,
// as many as the header's expanded size, or fail with one of the
// subsystem's own exceptions and leave no output; either way it closes
// every file it opened.
//
// The header's size is used as it stands, huge and negative ones included:
// a stream cut short fails as soon as its missing bits are used, so a run's
// cost follows the input's length.
#include <cstdint>
#include <cstring>
#include <string>

#include "exception.h"
#include "expand_file.h"
#include "fuzz_support.h"
#include "hzl_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = ScratchFolder() + "/in.ex_";
    static const std::string output = ScratchFolder() + "/out";

    WriteWholeFile(input, data, size);
    // Compared within the run: libFuzzer's own descriptors (a symbolizer's
    // pipes, say) may come and go between runs.
    const int freeDescriptor = NextDescriptor();
    bool expanded = false;
    try {
        Require(DoExpandFile(input, output) == 1, "a successful expansion returns 1");
        expanded = true;
    } catch (const Exception& failure) {
        Require(std::strcmp(failure.ClassName(), "ELzrw1Exception") == 0 ||
                    std::strcmp(failure.ClassName(), "ElzhException") == 0,
                "failures are the subsystem's own");
        Require(!FileExists(output), "a failed expansion leaves no output");
    }
    Require(NextDescriptor() == freeDescriptor, "every file opened is closed again");
    if (!expanded) {
        return 0;
    }

    // Only a whole header can have succeeded.
    const auto expandedSize = static_cast<std::int32_t>(ReadLe32(data + HzlExpandedSizeOffset));
    MemoryDecode decode = DecodeInMemory(data + HzlHeaderSize, size - HzlHeaderSize, expandedSize);
    Require(!UsedMissingBits(decode), "a successful stream is not cut short");
    Require(decode.output.size() == static_cast<std::size_t>(expandedSize),
            "a successful stream ends at the size");
    Require(ReadWholeFile(output) == decode.output, "the output holds what the stream decodes to");
    return 0;
}
