#include "encode_bytes.h"

#include <algorithm>

const NamedEffort Efforts[2] = {{"best effort", EncodeEffort::Best}, {"fast effort", EncodeEffort::Fast}};

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data, EncodeEffort effort) {
    EncoderInput input(data.size());
    std::copy(data.begin(), data.end(), input.Data());
    std::vector<std::uint8_t> stream;
    LzhEncode(
        input, [&](const std::uint8_t* bytes, std::size_t count) { stream.insert(stream.end(), bytes, bytes + count); },
        {}, effort);
    return stream;
}
