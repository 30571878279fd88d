#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lzh_format.h"

// Fills `bytes` with the next `count` bytes of the input to encode, in
// order; raises when it cannot.
using ByteInput = std::function<void(std::uint8_t* bytes, std::size_t count)>;

// The encoder numbers the input's positions from the window's preset
// spaces on: the input's first byte is position WindowPreset.
constexpr std::size_t WindowPreset = RingFill;

// The bytes that the work on one chunk reads: positions `first` up to
// `end` - 1, position p at bytes[p - first].
struct ChunkBytes {
    const std::uint8_t* bytes;
    std::size_t first;
    std::size_t end;

    const std::uint8_t* At(std::size_t position) const { return bytes + (position - first); }
};

// The input read chunk by chunk, so that only the chunks in work are held,
// whatever its size. Chunk n covers `chunkLength` positions from
// WindowPreset + n * chunkLength on, held in slot n % slots with the
// window's length before it (the preset spaces, for the first) and `after`
// positions past it, as far as the input reaches.
class InputChunks {
public:
    InputChunks(ByteInput input, std::size_t size, std::size_t chunkLength, std::size_t after, std::size_t slots);

    // How many chunks the input has.
    std::size_t Count() const { return (end_ - WindowPreset + chunkLength_ - 1) / chunkLength_; }

    // Reads chunk `number` into its slot. Chunks are loaded in order, one
    // at a time, and a slot is not read while it is loaded.
    void Load(std::size_t number);

    // The bytes of chunk `number`, loaded.
    ChunkBytes Bytes(std::size_t number) const;

private:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t first = 0;
        std::size_t end = 0;
    };

    ByteInput input_;
    const std::size_t end_;
    const std::size_t chunkLength_;
    const std::size_t after_;
    std::vector<Slot> slots_;
    // What the next chunk takes from the ones read before: its window and
    // what was read past the last chunk, positions carryFirst_ on.
    std::vector<std::uint8_t> carry_;
    std::size_t carryFirst_ = 0;
};
