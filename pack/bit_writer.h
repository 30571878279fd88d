#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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
        if (count == 0) {
            return;
        }
        held_ = (held_ << count) | (value & (0xFFFFFFFFu >> (32 - count)));
        heldBits_ += count;
        while (heldBits_ >= 8) {
            heldBits_ -= 8;
            pending_.push_back(static_cast<std::uint8_t>(held_ >> heldBits_));
        }
        if (pending_.size() >= BlockSize) {
            PassOn();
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
    std::vector<std::uint8_t> pending_;
    // Bits not yet in a whole byte, in the low `heldBits_` bits (fewer than 8
    // between calls).
    std::uint64_t held_ = 0;
    int heldBits_ = 0;
};
