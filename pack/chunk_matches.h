#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input_chunks.h"
#include "match_tree.h"

// The best effort's matches at every position, a chunk at a time, chunk n
// in slot n % slots. It takes no lock: the ChunkPipeline's rules keep a slot
// from being searched while it is read.
//
// Each chunk is searched with a tree started afresh a window's length before
// it, so its matches do not depend on which tree searched what before. Where
// the longest match found reaches `niceLength`, the positions it covers are
// entered unsearched and offer none: the parser takes such a match whole.
//
// Aligned to keep it off the cache lines of the parser's state, which is
// written at every step while the search reads this at every position.
class alignas(64) ChunkMatches {
public:
    // Positions searched together.
    static constexpr std::size_t ChunkPositions = 65536;
    // Searches positions `start` up to `end` - 1, holding `slots` chunks at
    // a time.
    ChunkMatches(std::size_t start, std::size_t end, int niceLength, std::size_t slots);

    // How many chunks the range has.
    std::size_t Count() const { return (end_ - start_ + ChunkPositions - 1) / ChunkPositions; }

    // Searches chunk number `number` with `tree` into its slot; `bytes`
    // holds the chunk, the window's length of positions before it and
    // MaxMatch positions past it, as far as the range reaches.
    void Search(std::size_t number, const ChunkBytes& bytes, MatchTree& tree);

    // The matches of the positions from `position` to the end of its chunk,
    // which must have been searched: those at position + i are found[first[i]]
    // up to found[first[i + 1]], by growing length and distance, the nearest
    // match of each length that is the longest so far. Returns the chunk's
    // end. The parser asks once a chunk, not at every position.
    std::size_t MatchesFrom(std::size_t position, const Match*& found, const std::uint32_t*& first) const {
        const std::size_t offset = position - start_;
        const Chunk& chunk = chunks_[offset / ChunkPositions % chunks_.size()];
        found = chunk.found.data();
        first = chunk.first.data() + offset % ChunkPositions;
        return std::min(end_, position - offset % ChunkPositions + ChunkPositions);
    }

private:
    // Where the tree is to start entering the positions from `from` up to
    // the chunk that starts at `chunkStart`, to the same effect.
    std::size_t FirstToEnter(const ChunkBytes& bytes, std::size_t from, std::size_t chunkStart) const;

    // The matches of a chunk's consecutive positions: those at the chunk's
    // position i are found[first[i]] up to found[first[i + 1]]. Kept from
    // chunk to chunk in their slot, so that refilling them costs neither
    // allocations nor fresh pages.
    struct Chunk {
        std::vector<Match> found;
        std::vector<std::uint32_t> first;
    };

    const std::size_t start_;
    const std::size_t end_;
    const int niceLength_;
    std::vector<Chunk> chunks_;
};
