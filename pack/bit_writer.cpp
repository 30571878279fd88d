/*
 * Drains what the bit packing has gathered: leftover bits become bytes first, then the pending
 * block goes to the output.
 */
#include "bit_writer.h"

#include <utility>

BitWriter::BitWriter(ByteOutput output) : output_(std::move(output)), pending_(new std::uint8_t[BlockSize + 8]) {}

void BitWriter::Flush() {
    for (; heldBits_ > 0; heldBits_ -= 8) {
        // With 13 bits held, the shifts are 5, then -3, which puts three zeros below the last five
        // bits.
        const int shift = heldBits_ - 8;
        pending_[pendingCount_++] = static_cast<std::uint8_t>(shift >= 0 ? held_ >> shift : held_ << -shift);
    }
    heldBits_ = 0;
    held_ = 0;
    PassOn();
}

void BitWriter::PassOn() {
    if (pendingCount_ > 0) {
        output_(pending_.get(), pendingCount_);
        pendingCount_ = 0;
    }
}
