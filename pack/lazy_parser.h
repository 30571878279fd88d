#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input_chunks.h"
#include "parse_step.h"
#include "position_table.h"
#include "symbol_writer.h"

// Chooses steps one at a time with a look at the next position ("lazy"
// matching): at each position the match that saves the most bits over
// sending its bytes as literals, found by a bounded walk of hash chains, or
// a literal when there is none, or when the next position offers a match
// that saves more. About twice as fast as OptimalParser, at the price of a
// larger output.
//
// Each chunk of the input is parsed on its own, its matches ending within
// it: chunks may be parsed in any order, by one parser each on different
// threads, and give the same steps.
class LazyParser {
public:
    LazyParser();

    // Appends to `steps` those that cover positions `start` up to `end` - 1
    // exactly, priced with `costs`; `bytes` holds them and the window's
    // length of positions before (the preset spaces, for the first).
    // Matches reach back at most a window's length, into the preset bytes
    // as well.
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
    // The newest position of each hash of four bytes, and for each position
    // the one before it with the same hash, indexed modulo the ring's size;
    // the newest position of each hash of three bytes. The heads start
    // afresh with each chunk, so that nothing of an earlier chunk is found;
    // the links are reached only from positions entered since.
    PositionHeads heads_;
    PositionLinks previous_;
    PositionHeads heads3_;
    // The chunk's symbol costs and the sums of its literal costs,
    // literals_[i] for the i bytes from chunkStart_ on.
    const SymbolCosts* costs_ = nullptr;
    std::vector<std::uint32_t> literals_;
};
