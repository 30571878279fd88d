#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bit_writer.h"

// The bytes to encode, held behind the spaces that the decoder's window
// starts with, so that matches may reach back into those spaces like into
// any earlier input.
class EncoderInput {
public:
    // Room for `size` bytes, for the caller to fill: their values are
    // undefined until it does.
    explicit EncoderInput(std::size_t size);

    // The `Size()` bytes to encode.
    std::uint8_t* Data() { return bytes_.get() + WindowPreset; }
    const std::uint8_t* Data() const { return bytes_.get() + WindowPreset; }
    std::size_t Size() const { return size_; }

    // The preset spaces followed by the bytes to encode.
    const std::uint8_t* WithPreset() const { return bytes_.get(); }
    // How many preset spaces lie before the data.
    static const std::size_t WindowPreset;

private:
    // Not value-initialized: the caller fills them at once, and on a large
    // input filling them twice shows in the time to pack.
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};

// How hard the encoder looks for the shortest stream.
enum class EncodeEffort {
    // The cheapest path through the matches found at every position.
    Best,
    // Lazy matching over hash chains: about twice as fast, a little
    // larger.
    Fast,
};

// Told, now and then, how many input bytes have been encoded so far.
using EncodeProgress = std::function<void(std::size_t encoded)>;

// Writes the LZHUF bit stream of all of `input` to `output`, the last partial
// byte padded with zero bits. The stream decodes to exactly the input: no
// match runs past its end, and no match reaches window positions that the
// decoder has neither preset nor written; it depends only on the input and
// the effort. The work is shared with one more thread for an input of more
// than one chunk (see ChunkPipeline), which has ended when this returns or
// raises; `output` may be called on either thread, one call at a time and
// in order, and `progress` only on the calling thread. A failure of
// `output` or `progress` passes through unchanged.
void LzhEncode(const EncoderInput& input, const ByteOutput& output, const EncodeProgress& progress = {},
               EncodeEffort effort = EncodeEffort::Best);
