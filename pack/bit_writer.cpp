#include "bit_writer.h"

#include <utility>

namespace {

constexpr std::size_t BlockSize = 32768;

}  // namespace

BitWriter::BitWriter(ByteOutput output) : output_(std::move(output)) {
    pending_.reserve(BlockSize);
}

void BitWriter::PutBits(std::uint32_t value, int count) {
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
