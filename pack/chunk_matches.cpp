#include "chunk_matches.h"

#include <algorithm>

ChunkMatches::ChunkMatches(const std::uint8_t* bytes, std::size_t start, std::size_t end, int niceLength)
    : bytes_(bytes), start_(start), end_(end), niceLength_(niceLength) {}

void ChunkMatches::Search(std::size_t number, MatchTree& tree) {
    Chunk& chunk = chunks_[number % Slots];
    chunk.found.clear();
    chunk.first.clear();
    const std::size_t chunkStart = start_ + number * ChunkPositions;
    const std::size_t chunkEnd = std::min(end_, chunkStart + ChunkPositions);
    tree.StartAt(chunkStart - std::min<std::size_t>(chunkStart, RingSize));
    tree.Skip(chunkStart);
    std::array<Match, MatchTree::MostMatches> matches;
    // Positions up to here are covered by a match taken as it stands.
    std::size_t covered = chunkStart;
    chunk.first.reserve(chunkEnd - chunkStart + 1);
    chunk.first.push_back(0);
    for (std::size_t position = chunkStart; position < chunkEnd; ++position) {
        if (position >= covered) {
            const int limit = static_cast<int>(std::min<std::size_t>(MaxMatch, end_ - position));
            const int found = tree.FindMatches(position, limit, matches.data());
            // One match at a time: there are seldom more than two, too few
            // for a block copy to pay.
            for (int m = 0; m < found; ++m) {
                chunk.found.push_back(matches[static_cast<std::size_t>(m)]);
            }
            if (found > 0 && matches[static_cast<std::size_t>(found - 1)].length >= niceLength_) {
                covered = position + static_cast<std::size_t>(matches[static_cast<std::size_t>(found - 1)].length);
            }
        } else {
            tree.Skip(position + 1);
        }
        chunk.first.push_back(static_cast<std::uint32_t>(chunk.found.size()));
    }
}
