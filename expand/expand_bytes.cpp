#include <algorithm>

#include "buffered_io.h"
#include "expand_errors.h"
#include "expand_file.h"
#include "hzl_container.h"
#include "hzl_stream.h"
#include "lzh_decoder.h"

namespace {

// No stream expands to more than 48 bytes a byte (a 60-byte match in 10
// bits), so a larger size is no reason to reserve memory.
constexpr std::size_t MostExpandedPerByte = 48;

// The header of the container in bytes[0..size), checked as a file's is.
std::int32_t ReadHeader(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    std::size_t read = 0;
    const auto readField = [&] {
        if (size - read < 4) {
            throw ErrorReadingFrom(name);
        }
        read += 4;
        return ReadLe32(bytes + read - 4);
    };
    return ReadHzlHeader(readField, name);
}

// The stream after a checked header, decoded into sink.
void DecodeInto(const std::uint8_t* bytes, std::size_t size, std::int32_t expandedSize, const std::string& name,
                const ExpandedBytesSink& sink) {
    std::uint8_t block[IoBlockSize];
    SinkWriter writer(block, 0, ToSink{&sink});
    DecodeHzlStream(expandedSize, MemoryReader(bytes + HzlHeaderSize, bytes + size), writer, name);
    Flush(writer);
}

}  // namespace

void ExpandBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                 const ExpandedBytesSink& sink) {
    DecodeInto(bytes, size, ReadHeader(bytes, size, name), name, sink);
}

std::vector<std::uint8_t> ExpandBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    const std::int32_t expandedSize = ReadHeader(bytes, size, name);
    std::vector<std::uint8_t> expanded;
    expanded.reserve(std::min(static_cast<std::size_t>(expandedSize), MostExpandedPerByte * size) + MaxMatch);
    DecodeInto(bytes, size, expandedSize, name, [&expanded](const std::uint8_t* piece, std::size_t count) {
        expanded.insert(expanded.end(), piece, piece + count);
    });
    return expanded;
}
