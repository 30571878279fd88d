#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Receives encoded bytes in order, in blocks; the pointer is valid only for
// the call.
using ByteOutput = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// Packs bits into bytes most significant bit first, as the decoder's bit
// reader takes them, and hands the bytes on in blocks.
class BitWriter {
public:
    explicit BitWriter(ByteOutput output);

    // Appends the low `count` bits of `value` (count 0..32), highest first.
    // Inline, as the encoder puts one or two pieces for every symbol.
    void PutBits(std::uint32_t value, int count) {
        held_ = (held_ << count) | (value & ((std::uint64_t{1} << count) - 1));
        heldBits_ += count;
        if (heldBits_ >= 32) {
            heldBits_ -= 32;
            const auto word = static_cast<std::uint32_t>(held_ >> heldBits_);
            std::uint8_t* at = pending_.get() + pendingCount_;
            at[0] = static_cast<std::uint8_t>(word >> 24);
            at[1] = static_cast<std::uint8_t>(word >> 16);
            at[2] = static_cast<std::uint8_t>(word >> 8);
            at[3] = static_cast<std::uint8_t>(word);
            pendingCount_ += 4;
            if (pendingCount_ >= BlockSize) {
                PassOn();
            }
        }
    }

    // Pads the last partial byte with zero bits and hands on all pending
    // bytes. Bits put after a flush start a new byte.
    void Flush();

private:
    // Bytes handed on together.
    static constexpr std::size_t BlockSize = 32768;

    void PassOn();

    ByteOutput output_;
    // Room for a block and the last partial word's bytes; not filled, as
    // only the bytes written are handed on.
    std::unique_ptr<std::uint8_t[]> pending_;
    std::size_t pendingCount_ = 0;
    // Bits not yet in a whole 32-bit word, in the low `heldBits_` bits
    // (fewer than 32 between calls).
    std::uint64_t held_ = 0;
    int heldBits_ = 0;
};
