/*
 * Searches a buffer for matches chunk by chunk, on a thread of its own and on the parser's when
 * that would otherwise wait. A thread takes the next chunk number under `mutex_`, searches without
 * the lock, and stores the result under it. The parser gets a chunk through WaitForChunk and gives
 * up old ones through ForgetBefore, which recycles their storage and lets further chunks be taken.
 */
#include "match_search.h"

#include <algorithm>
#include <array>

namespace {

// How many chunks may be taken past the parser's; more would only hold
// memory.
constexpr std::size_t ChunksAhead = 4;

}  // namespace

MatchSearch::MatchSearch(const std::uint8_t* bytes, std::size_t start, std::size_t end, int niceLength)
    : bytes_(bytes), start_(start), end_(end), niceLength_(niceLength),
      chunkCount_((end - start + ChunkPositions - 1) / ChunkPositions), parserFinder_(bytes, end),
      thread_([this] { Search(); }) {}

// `stopping_` is looked at only between chunks, so the join may last as long as the search of one
// chunk.
MatchSearch::~MatchSearch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void MatchSearch::Search() {
    try {
        MatchFinder finder(bytes_, end_);
        for (;;) {
            std::unique_ptr<Chunk> chunk;
            std::size_t number = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || nextChunk_ == chunkCount_ || CanTake(); });
                if (stopping_ || nextChunk_ == chunkCount_) {
                    return;
                }
                number = Take(chunk);
            }
            SearchChunk(number, finder, *chunk);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                Store(number, std::move(chunk));
            }
            changed_.notify_all();
        }
    } catch (...) {
        // A chunk taken before the failure is never stored, so WaitForChunk raises the kept
        // exception on the parser's thread instead of waiting for good.
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        changed_.notify_all();
    }
}

void MatchSearch::SearchChunk(std::size_t number, MatchFinder& finder, Chunk& chunk) const {
    const std::size_t chunkStart = start_ + number * ChunkPositions;
    const std::size_t chunkEnd = std::min(end_, chunkStart + ChunkPositions);
    // Entering the window before the chunk afresh makes the result the same whichever thread
    // searches it.
    finder.StartAt(chunkStart - std::min(chunkStart, MatchFinder::WindowSize));
    finder.Skip(chunkStart);
    std::array<Match, MatchFinder::MostMatches> matches;
    // Positions up to here are covered by a match taken as it stands.
    std::size_t covered = chunkStart;
    // The matches of the chunk's position i are found[first[i]] up to found[first[i + 1] - 1],
    // hence one entry more than positions.
    chunk.first.push_back(0);
    for (std::size_t position = chunkStart; position < chunkEnd; ++position) {
        if (position >= covered) {
            const int limit = static_cast<int>(std::min<std::size_t>(MatchFinder::LongestMatch, end_ - position));
            const int found = finder.FindMatches(position, limit, matches.data());
            // One match at a time: there are seldom more than two, too few
            // for a block copy to pay.
            for (int m = 0; m < found; ++m) {
                chunk.found.push_back(matches[static_cast<std::size_t>(m)]);
            }
            // With `niceLength_` 32, a match of 40 bytes at position 100 sets `covered` to 140:
            // positions 101 to 139 are entered but not searched, and get empty ranges.
            if (found > 0 && matches[static_cast<std::size_t>(found - 1)].length >= niceLength_) {
                covered = position + static_cast<std::size_t>(matches[static_cast<std::size_t>(found - 1)].length);
            }
        } else {
            finder.Skip(position + 1);
        }
        chunk.first.push_back(static_cast<std::uint32_t>(chunk.found.size()));
    }
}

bool MatchSearch::CanTake() const {
    // With `frontChunk_` 2, chunks up to 5 may be taken.
    return nextChunk_ < chunkCount_ && nextChunk_ < frontChunk_ + ChunksAhead;
}

// Called with `mutex_` held, so that no two threads get the same number.
std::size_t MatchSearch::Take(std::unique_ptr<Chunk>& chunk) {
    if (spare_.empty()) {
        chunk = std::make_unique<Chunk>();
        chunk->first.reserve(ChunkPositions + 1);
    } else {
        chunk = std::move(spare_.back());
        spare_.pop_back();
        chunk->found.clear();
        chunk->first.clear();
    }
    return nextChunk_++;
}

void MatchSearch::Store(std::size_t number, std::unique_ptr<Chunk> chunk) {
    // A chunk that the parser has given up meanwhile serves only as spare
    // storage.
    if (number < frontChunk_) {
        spare_.push_back(std::move(chunk));
        return;
    }
    const std::size_t index = number - frontChunk_;
    // The threads may finish out of order: with `frontChunk_` 3, storing chunk 5 first gives index
    // 2 and leaves empty entries for chunks 3 and 4.
    if (chunks_.size() <= index) {
        chunks_.resize(index + 1);
    }
    chunks_[index] = std::move(chunk);
}

void MatchSearch::WaitForChunk(std::size_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (number >= frontChunk_ && number - frontChunk_ < chunks_.size() && chunks_[number - frontChunk_]) {
            // The chunk stays in place until the parser itself gives it up.
            parserChunk_ = chunks_[number - frontChunk_].get();
            parserChunkNumber_ = number;
            return;
        }
        // Looked at after the chunk itself, so a chunk stored before the failure is still
        // delivered.
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        if (CanTake()) {
            std::unique_ptr<Chunk> chunk;
            const std::size_t taken = Take(chunk);
            lock.unlock();
            SearchChunk(taken, parserFinder_, *chunk);
            lock.lock();
            Store(taken, std::move(chunk));
            changed_.notify_all();
        } else {
            changed_.wait(lock);
        }
    }
}

void MatchSearch::ForgetBefore(std::size_t position) {
    const std::size_t chunkNumber = (position - start_) / ChunkPositions;
    if (parserChunkNumber_ < chunkNumber) {
        // Dropped before the chunk goes to `spare_`, where the search thread may take it and
        // overwrite it.
        parserChunk_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (frontChunk_ < chunkNumber && !chunks_.empty()) {
            if (chunks_.front()) {
                spare_.push_back(std::move(chunks_.front()));
            }
            chunks_.pop_front();
            ++frontChunk_;
        }
    }
    changed_.notify_all();
}
