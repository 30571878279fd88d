#include "bit_writer.h"

#include <utility>

BitWriter::BitWriter(ByteOutput output) : output_(std::move(output)) {
    pending_.reserve(BlockSize);
}

void BitWriter::Flush() {
    if (heldBits_ > 0) {
        pending_.push_back(static_cast<std::uint8_t>(held_ << (8 - heldBits_)));
        heldBits_ = 0;
    }
    held_ = 0;
    PassOn();
}

void BitWriter::PassOn() {
    if (!pending_.empty()) {
        output_(pending_.data(), pending_.size());
        pending_.clear();
    }
}
