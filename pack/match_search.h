#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "match_finder.h"

// Runs the match finder over a range of positions in chunks, on a thread of
// its own a few chunks ahead of the parser that asks for the matches. When
// the parser would otherwise wait, it searches the next chunk not yet taken
// itself, so that searching and parsing share the work between two
// processors whichever of them is the slower, and no more than two threads
// ever compete for them.
//
// Each chunk is searched on its own: the finder starts afresh a window's
// length before the chunk and enters those positions first, so that the
// matches do not depend on which thread searched which chunk. Within a
// chunk, where the longest match found reaches `niceLength` or more, the
// positions that it covers are entered unsearched and offer no matches: such
// a match is taken as it stands.
//
// The parser asks for positions in roughly rising order: it may go back to
// any position not yet released with `ForgetBefore`.
class MatchSearch {
public:
    // Positions searched and handed over together.
    static constexpr std::size_t ChunkPositions = 65536;

    // Searches bytes[start..end - 1]; positions before `start` are entered
    // first. `bytes` holds `end` bytes and must outlive the search.
    MatchSearch(const std::uint8_t* bytes, std::size_t start, std::size_t end, int niceLength);
    // Stops the search thread and waits for it.
    ~MatchSearch();
    MatchSearch(const MatchSearch&) = delete;
    MatchSearch& operator=(const MatchSearch&) = delete;

    // The matches at `position`, by growing length and distance: the
    // nearest match of each length that is the longest so far. Waits for the
    // search to get there, or searches itself; a failure of the search
    // thread is raised here. Inline, as the parser asks at every position and
    // mostly within the chunk it asked last.
    void MatchesAt(std::size_t position, const Match*& first, const Match*& last) {
        const std::size_t offset = position - start_;
        if (parserChunk_ == nullptr || offset / ChunkPositions != parserChunkNumber_) {
            WaitForChunk(offset / ChunkPositions);
        }
        const std::size_t slot = offset % ChunkPositions;
        first = parserChunk_->found.data() + parserChunk_->first[slot];
        last = parserChunk_->found.data() + parserChunk_->first[slot + 1];
    }

    // Gives up the matches of the chunks wholly before `position`.
    void ForgetBefore(std::size_t position);

private:
    // The matches of ChunkPositions consecutive positions: those at the
    // chunk's position i are found[first[i]] up to found[first[i + 1]].
    struct Chunk {
        std::vector<Match> found;
        std::vector<std::uint32_t> first;
    };

    // The search thread: takes chunks in order until none is left.
    void Search();
    // Fills `chunk` with the matches of chunk number `number`, using
    // `finder`, on the thread that took the chunk.
    void SearchChunk(std::size_t number, MatchFinder& finder, Chunk& chunk) const;
    // Whether a chunk is left to take, no more than ChunksAhead past the
    // parser's; the mutex is held.
    bool CanTake() const;
    // Takes the next chunk: returns its number and an empty chunk, reusing
    // the storage of one given up when there is one; the mutex is held.
    std::size_t Take(std::unique_ptr<Chunk>& chunk);
    // Hands over a searched chunk; the mutex is held.
    void Store(std::size_t number, std::unique_ptr<Chunk> chunk);
    // Makes chunk number `number` the parser's chunk, searching chunks
    // still to be taken while it is not there yet.
    void WaitForChunk(std::size_t number);

    const std::uint8_t* bytes_;
    const std::size_t start_;
    const std::size_t end_;
    const int niceLength_;
    const std::size_t chunkCount_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // The chunks from number frontChunk_ on, searched or not yet (null).
    std::deque<std::unique_ptr<Chunk>> chunks_;
    std::size_t frontChunk_ = 0;
    // The next chunk to be taken by either thread.
    std::size_t nextChunk_ = 0;
    // Chunks given up, kept for their storage: refilling them costs neither
    // allocations nor fresh pages.
    std::vector<std::unique_ptr<Chunk>> spare_;
    bool stopping_ = false;
    std::exception_ptr failure_;

    // The parser's last chunk, so that a lookup within it takes no lock, and
    // the finder with which the parser searches.
    const Chunk* parserChunk_ = nullptr;
    std::size_t parserChunkNumber_ = 0;
    MatchFinder parserFinder_;

    std::thread thread_;
};
