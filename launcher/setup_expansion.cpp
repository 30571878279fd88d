#include "setup_expansion.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "expand_file.h"
#include "expand_errors.h"
#include "handle_guard.h"
#include "hzl_container.h"
#include "launcher_errors.h"
#include "lzh_decode_loop.h"
#include "sharing_retry.h"
#include "wide_text.h"

namespace {

// The stream's bytes, from memory.
struct MemorySource {
    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        actualCount = static_cast<std::uint16_t>(std::min<std::size_t>(count, static_cast<std::size_t>(end - at)));
        std::memcpy(buffer, at, actualCount);
        at += actualCount;
    }
    const std::uint8_t* at;
    const std::uint8_t* end;
};

struct MemorySink {
    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        bytes->insert(bytes->end(), buffer, buffer + count);
        actualCount = count;
    }
    std::vector<std::uint8_t>* bytes;
};

}  // namespace

void ExpandSetupProgram(const std::string& inputPath, const std::string& outputPath) {
    // The input is held open for reading, with read sharing only, while it
    // is expanded: a handle that another process opens meanwhile must then
    // share reading and may only read, so the expansion's own open of the
    // file, which asks the same, cannot meet a sharing violation. A handle
    // that was there first, a scanner's, is waited for here.
    Attempt opened = Attempt::Failed;
    const HandleGuard held(OpenExistingWhileInUse(ExtendedPath(ToWide(inputPath)), GENERIC_READ, FILE_SHARE_READ,
                                                  FILE_ATTRIBUTE_NORMAL, opened));
    if (opened == Attempt::InUse) throw FileInUse(inputPath);
    DoExpandFile(inputPath, outputPath);
}

std::vector<std::uint8_t> ExpandedBytes(const ResourceBytes& packed, const std::string& name) {
    const auto* bytes = static_cast<const std::uint8_t*>(packed.bytes);
    std::size_t read = 0;
    const auto readField = [&] {
        if (packed.size - read < 4) throw ErrorReadingFrom(name);
        read += 4;
        return ReadLe32(bytes + read - 4);
    };
    const std::int32_t expandedSize = ReadHzlHeader(readField, name);
    std::vector<std::uint8_t> expanded;
    expanded.reserve(static_cast<std::size_t>(expandedSize) + MaxMatch);
    MemorySource source{bytes + read, bytes + packed.size};
    MemorySink sink{&expanded};
    LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
    // The last match may run past the size.
    if (expanded.size() > static_cast<std::size_t>(expandedSize)) expanded.resize(static_cast<std::size_t>(expandedSize));
    return expanded;
}
