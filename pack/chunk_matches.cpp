#include "chunk_matches.h"

#include <algorithm>
#include <utility>

ChunkMatches::ChunkMatches(std::size_t start, std::size_t end, int niceLength, std::size_t slots)
    : start_(start), end_(end), niceLength_(niceLength), chunks_(slots) {}

// Entering a run of one byte value into an empty tree leaves only the
// run's last position in it, as long as a whole match length of the run
// follows: each new position then equals the root as far as a search looks
// and takes its place. So where the positions to enter start with such a
// run, as the window's preset spaces do, entering starts at the last of it.
std::size_t ChunkMatches::FirstToEnter(const ChunkBytes& bytes, std::size_t from, std::size_t chunkStart) const {
    const std::size_t runLimit = std::min(end_, chunkStart - 1 + MaxMatch);
    std::size_t run = from;
    while (run < runLimit && *bytes.At(run) == *bytes.At(from)) {
        ++run;
    }
    return run - from > MaxMatch ? std::min(chunkStart - 1, run - MaxMatch) : from;
}

void ChunkMatches::Search(std::size_t number, const ChunkBytes& bytes, MatchTree& tree) {
    // Filled apart from the slots, whose vectors the parser reads at every
    // position: growing them in place would write to the cache lines that
    // the other thread reads, at every match.
    Chunk& slot = chunks_[number % chunks_.size()];
    Chunk chunk{std::move(slot.found), std::move(slot.first)};
    chunk.found.clear();
    chunk.first.clear();
    const std::size_t chunkStart = start_ + number * ChunkPositions;
    const std::size_t chunkEnd = std::min(end_, chunkStart + ChunkPositions);
    // The tree numbers the positions of the chunk's bytes from their first.
    const std::size_t base = bytes.first;
    tree.StartAt(bytes.bytes, bytes.end - base,
                 FirstToEnter(bytes, chunkStart - std::min<std::size_t>(chunkStart, RingSize), chunkStart) - base,
                 chunkEnd - base);
    tree.Skip(chunkStart - base);
    std::array<Match, MatchTree::MostMatches> matches;
    // Positions up to here are covered by a match taken as it stands.
    std::size_t covered = chunkStart;
    chunk.first.reserve(chunkEnd - chunkStart + 1);
    // Room for two matches a position, more than most inputs need, taken
    // at once: growing into it copies the matches and touches fresh pages
    // on the way.
    chunk.found.reserve(2 * (chunkEnd - chunkStart));
    chunk.first.push_back(0);
    for (std::size_t position = chunkStart; position < chunkEnd; ++position) {
        if (position >= covered) {
            const int limit = static_cast<int>(std::min<std::size_t>(MaxMatch, end_ - position));
            const int found = tree.FindMatches(position - base, limit, matches.data());
            // One match at a time: there are seldom more than two, too few
            // for a block copy to pay.
            for (int m = 0; m < found; ++m) {
                chunk.found.push_back(matches[static_cast<std::size_t>(m)]);
            }
            if (found > 0 && matches[static_cast<std::size_t>(found - 1)].length >= niceLength_) {
                covered = position + static_cast<std::size_t>(matches[static_cast<std::size_t>(found - 1)].length);
            }
        } else {
            tree.Skip(position + 1 - base);
        }
        chunk.first.push_back(static_cast<std::uint32_t>(chunk.found.size()));
    }
    slot = std::move(chunk);
}
