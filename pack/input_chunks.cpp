/*
 * Reads a sequential input into a ring of chunk buffers, each holding its chunk with the window
 * before it and some bytes past it. These ranges overlap while the input gives each byte once, so
 * a load leaves its tail in `carry_` for the next, and chunks must load in order from 0.
 */
#include "input_chunks.h"

#include <algorithm>
#include <utility>

InputChunks::InputChunks(ByteInput input, std::size_t size, std::size_t chunkLength, std::size_t after,
                         std::size_t slots)
    : input_(std::move(input)), end_(WindowPreset + size), chunkLength_(chunkLength), after_(after),
      slots_(slots), carry_(WindowPreset, static_cast<std::uint8_t>(' ')) {}

void InputChunks::Load(std::size_t number) {
    Slot& slot = slots_[number % slots_.size()];
    const std::size_t chunkStart = WindowPreset + number * chunkLength_;
    const std::size_t chunkEnd = std::min(end_, chunkStart + chunkLength_);
    const std::size_t first = chunkStart - std::min<std::size_t>(chunkStart, RingSize);
    const std::size_t end = std::min(end_, chunkEnd + after_);
    if (!slot.bytes) {
        // A small input gets no more room than it needs.
        slot.bytes.reset(new std::uint8_t[std::min(end_, RingSize + chunkLength_ + after_)]);
    }
    // Positions below `carried` are already read. The input may be asked for 0 bytes, when the
    // last chunk lies within what was read past the one before.
    const std::size_t carried = carryFirst_ + carry_.size();
    std::copy(carry_.begin() + static_cast<std::ptrdiff_t>(first - carryFirst_), carry_.end(), slot.bytes.get());
    input_(slot.bytes.get() + (carried - first), end - carried);
    slot.first = first;
    slot.end = end;
    if (chunkEnd < end_) {
        const std::size_t next = chunkEnd - RingSize;
        carry_.assign(slot.bytes.get() + (next - first), slot.bytes.get() + (end - first));
        carryFirst_ = next;
    }
}

ChunkBytes InputChunks::Bytes(std::size_t number) const {
    const Slot& slot = slots_[number % slots_.size()];
    return ChunkBytes{slot.bytes.get(), slot.first, slot.end};
}
