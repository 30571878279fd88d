#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input_chunks.h"
#include "parse_step.h"
#include "position_table.h"
#include "symbol_writer.h"

// Chooses steps one at a time, looking one position ahead ("lazy"
// matching): the match that saves the most bits over literals (found by a
// bounded walk of hash chains), or a literal when there is none or the next
// position offers one that saves more. Faster than OptimalParser, its output
// larger.
//
// Each chunk is parsed on its own, its matches ending within it, so chunks
// give the same steps in any order and on any thread, one parser each.
class LazyParser {
public:
    LazyParser();

    // Appends to `steps` those that cover positions `start` up to `end` - 1
    // exactly, priced with `costs`; `bytes` holds them and the window's
    // length before (for the first chunk, the preset spaces, which matches
    // may reach too).
    void ParseChunk(const ChunkBytes& bytes, std::size_t start, std::size_t end, const SymbolCosts& costs,
                    std::vector<Step>& steps);

private:
    // A match found at a position; length 0 when there is none.
    struct Candidate {
        int length = 0;
        int distance = 0;
    };

    // Where to start entering the positions from `from` up to the chunk
    // that starts at `start`, to the same effect.
    std::size_t FirstToEnter(std::size_t from, std::size_t start) const;
    // Enters the positions up to end - 1 into the hash tables.
    void EnterUpTo(std::size_t end);
    // Enters one position, whose hashes are given.
    void Enter(std::size_t position, std::uint32_t hash, std::uint32_t hash3);
    // The match at `position` that saves the most; enters the positions up
    // to `position`.
    Candidate Find(std::size_t position);
    // Bits that a match saves over literals.
    int Saving(std::size_t position, int length, int distance) const;
    std::uint32_t HashAt(std::size_t position) const;
    std::uint32_t Hash3At(std::size_t position) const;

    // The chunk's bytes, and its positions numbered from their first; the
    // next position to enter.
    const std::uint8_t* bytes_ = nullptr;
    std::size_t chunkStart_ = 0;
    std::size_t chunkEnd_ = 0;
    std::size_t entered_ = 0;
    // The newest position of each four-byte hash, each position's
    // predecessor of the same hash (modulo the ring's size), and the newest
    // position of each three-byte hash. The heads start afresh with each
    // chunk; the links are reached only from positions entered since.
    PositionHeads heads_;
    PositionLinks previous_;
    PositionHeads heads3_;
    // The chunk's symbol costs and the sums of its literal costs,
    // literals_[i] for the i bytes from chunkStart_ on.
    const SymbolCosts* costs_ = nullptr;
    std::vector<std::uint32_t> literals_;
};
