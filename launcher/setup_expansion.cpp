#include "setup_expansion.h"

#include <algorithm>
#include <cstring>

#include "expand_errors.h"
#include "hzl_container.h"
#include "lzh_decode_loop.h"
#include "work_folder.h"

namespace {

// The stream's bytes, from memory. Past the end it delivers nothing, and
// the second request that finds nothing stops the expansion, as the file
// expansion's reader does: bits of the first missing byte are then in use.
struct MemorySource {
    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        actualCount = static_cast<std::uint16_t>(std::min<std::size_t>(count, static_cast<std::size_t>(end - at)));
        std::memcpy(buffer, at, actualCount);
        at += actualCount;
        if (actualCount != count && ++missingBytes > 1) throw UnexpectedEndOf(*name);
    }
    const std::uint8_t* at;
    const std::uint8_t* end;
    const std::string* name;
    int missingBytes = 0;
};

struct MemorySink {
    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        bytes->insert(bytes->end(), buffer, buffer + count);
        actualCount = count;
    }
    std::vector<std::uint8_t>* bytes;
};

}  // namespace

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
    MemorySource source{bytes + read, bytes + packed.size, &name};
    MemorySink sink{&expanded};
    const int unusedBits = LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
    // Reading ahead into a missing byte is fine; using its bits is not.
    if (unusedBits < 8 * source.missingBytes) throw UnexpectedEndOf(name);
    if (expanded.size() > static_cast<std::size_t>(expandedSize)) throw DataPastExpandedSize(name);
    return expanded;
}

void SaveSetupProgram(const std::vector<std::uint8_t>& program, const std::string& name) {
    const HANDLE file = CreateWorkFile(name);
    if (file == INVALID_HANDLE_VALUE) throw OutputNotOpened(WorkFilePath(name));
    const auto size = static_cast<DWORD>(program.size());
    DWORD done = 0;
    if (!WriteFile(file, program.data(), size, &done, nullptr) || done != size) {
        DiscardWorkFile(name);
        throw ErrorWritingTo(WorkFilePath(name));
    }
}
