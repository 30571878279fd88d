/*
 * Runs the encoder between two vectors in memory: `ReadFrom` feeds it the input in order, and
 * `Encode` appends each piece it writes to the returned stream.
 */
#include "encode_bytes.h"

#include <algorithm>

const NamedEffort Efforts[2] = {{"best effort", EncodeEffort::Best}, {"fast effort", EncodeEffort::Fast}};

ByteInput ReadFrom(const std::vector<std::uint8_t>& data) {
    std::size_t offset = 0;
    // `mutable` lets the captured offset advance from call to call.
    return [&data, offset](std::uint8_t* bytes, std::size_t count) mutable {
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, bytes);
        offset += count;
    };
}

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data, EncodeEffort effort, int threads) {
    std::vector<std::uint8_t> stream;
    LzhEncode(
        data.size(), ReadFrom(data),
        [&](const std::uint8_t* bytes, std::size_t count) { stream.insert(stream.end(), bytes, bytes + count); }, {},
        effort, threads);
    return stream;
}
