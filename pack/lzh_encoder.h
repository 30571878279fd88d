#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "bit_writer.h"

// The bytes to encode, held behind the spaces that the decoder's window
// starts with, so that matches may reach back into those spaces like into
// any earlier input.
class EncoderInput {
public:
    // Room for `size` bytes, all 0 until the caller fills them.
    explicit EncoderInput(std::size_t size);

    // The `Size()` bytes to encode.
    std::uint8_t* Data() { return bytes_.data() + WindowPreset; }
    const std::uint8_t* Data() const { return bytes_.data() + WindowPreset; }
    std::size_t Size() const { return bytes_.size() - WindowPreset; }

    // The preset spaces followed by the bytes to encode.
    const std::uint8_t* WithPreset() const { return bytes_.data(); }
    // How many preset spaces lie before the data.
    static const std::size_t WindowPreset;

private:
    std::vector<std::uint8_t> bytes_;
};

// Told, now and then, how many input bytes have been encoded so far.
using EncodeProgress = std::function<void(std::size_t encoded)>;

// Writes the LZHUF bit stream of all of `input` to `output`, the last partial
// byte padded with zero bits. The stream decodes to exactly the input: no
// match runs past its end, and no match reaches window positions that the
// decoder has neither preset nor written. The search for matches runs on a
// second thread, which has ended when this returns or raises; a failure of
// `output` passes through unchanged.
void LzhEncode(const EncoderInput& input, const ByteOutput& output,
               const EncodeProgress& progress = {});
