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

// Runs the match finder over a range of positions on a thread of its own,
// a few chunks of positions ahead of the parser that asks for the matches,
// so that searching and parsing share the work between two processors.
//
// Every position of the range is searched once, in order. Where the longest
// match found reaches `niceLength` or more, the positions that it covers are
// entered unsearched and offer no matches: such a match is taken as it
// stands.
//
// The parser asks for positions in roughly rising order: it may go back to
// any position not yet released with `ForgetBefore`.
class MatchSearch {
public:
    // Searches bytes[start..end - 1]; positions before `start` are entered
    // first. `bytes` holds `end` bytes and must outlive the search.
    MatchSearch(const std::uint8_t* bytes, std::size_t start, std::size_t end, int niceLength);
    // Stops the search thread and waits for it.
    ~MatchSearch();
    MatchSearch(const MatchSearch&) = delete;
    MatchSearch& operator=(const MatchSearch&) = delete;

    // The matches at `position`, by growing length and distance: the
    // nearest match of each length that is the longest so far. Waits for the
    // search to get there; a failure of the search thread is raised here.
    void MatchesAt(std::size_t position, const Match*& first, const Match*& last);

    // Gives up the matches of the chunks wholly before `position`.
    void ForgetBefore(std::size_t position);

private:
    // The matches of ChunkPositions consecutive positions: those at the
    // chunk's position i are found[first[i]] up to found[first[i + 1]].
    struct Chunk {
        std::vector<Match> found;
        std::vector<std::uint32_t> first;
    };

    void Search();

    const std::uint8_t* bytes_;
    const std::size_t start_;
    const std::size_t end_;
    const int niceLength_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Searched chunks not yet given up; the front one is chunk number
    // frontChunk_ of the range.
    std::deque<std::unique_ptr<Chunk>> chunks_;
    std::size_t frontChunk_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;

    // The parser's last chunk, so that a lookup within it takes no lock.
    const Chunk* parserChunk_ = nullptr;
    std::size_t parserChunkNumber_ = 0;

    std::thread thread_;
};
