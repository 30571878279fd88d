#include "encode_bytes.h"

#include <algorithm>

#include "lzh_encoder.h"

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data) {
    EncoderInput input(data.size());
    std::copy(data.begin(), data.end(), input.Data());
    std::vector<std::uint8_t> stream;
    LzhEncode(input, [&](const std::uint8_t* bytes, std::size_t count) {
        stream.insert(stream.end(), bytes, bytes + count);
    });
    return stream;
}
