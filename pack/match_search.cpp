#include "match_search.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t ChunkPositions = 16384;
// How many searched chunks may wait for the parser; more would only hold
// memory.
constexpr std::size_t ChunksAhead = 4;

}  // namespace

MatchSearch::MatchSearch(const std::uint8_t* bytes, std::size_t start, std::size_t end, int niceLength)
    : bytes_(bytes), start_(start), end_(end), niceLength_(niceLength),
      thread_([this] { Search(); }) {}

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
        finder.Skip(start_);
        std::array<Match, MatchFinder::MostMatches> matches;
        // Positions up to here are covered by a match taken as it stands.
        std::size_t covered = start_;
        for (std::size_t chunkStart = start_; chunkStart < end_; chunkStart += ChunkPositions) {
            auto chunk = std::make_unique<Chunk>();
            const std::size_t chunkEnd = std::min(end_, chunkStart + ChunkPositions);
            chunk->first.reserve(chunkEnd - chunkStart + 1);
            chunk->first.push_back(0);
            for (std::size_t position = chunkStart; position < chunkEnd; ++position) {
                if (position >= covered) {
                    const int limit =
                        static_cast<int>(std::min<std::size_t>(MatchFinder::LongestMatch, end_ - position));
                    const int found = finder.FindMatches(position, limit, matches.data());
                    chunk->found.insert(chunk->found.end(), matches.begin(), matches.begin() + found);
                    if (found > 0 && matches[static_cast<std::size_t>(found - 1)].length >= niceLength_) {
                        covered = position + static_cast<std::size_t>(matches[static_cast<std::size_t>(found - 1)].length);
                    }
                } else {
                    finder.Skip(position + 1);
                }
                chunk->first.push_back(static_cast<std::uint32_t>(chunk->found.size()));
            }
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || chunks_.size() < ChunksAhead; });
            if (stopping_) {
                return;
            }
            chunks_.push_back(std::move(chunk));
            lock.unlock();
            changed_.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        changed_.notify_all();
    }
}

void MatchSearch::MatchesAt(std::size_t position, const Match*& first, const Match*& last) {
    const std::size_t chunkNumber = (position - start_) / ChunkPositions;
    if (parserChunk_ == nullptr || chunkNumber != parserChunkNumber_) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || chunkNumber < frontChunk_ + chunks_.size(); });
        if (chunkNumber >= frontChunk_ + chunks_.size()) {
            std::rethrow_exception(failure_);
        }
        // The chunk stays in place until the parser itself gives it up.
        parserChunk_ = chunks_[chunkNumber - frontChunk_].get();
        parserChunkNumber_ = chunkNumber;
    }
    const std::size_t slot = (position - start_) % ChunkPositions;
    first = parserChunk_->found.data() + parserChunk_->first[slot];
    last = parserChunk_->found.data() + parserChunk_->first[slot + 1];
}

void MatchSearch::ForgetBefore(std::size_t position) {
    const std::size_t chunkNumber = (position - start_) / ChunkPositions;
    if (parserChunkNumber_ < chunkNumber) {
        parserChunk_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (frontChunk_ < chunkNumber && !chunks_.empty()) {
            chunks_.pop_front();
            ++frontChunk_;
        }
    }
    changed_.notify_all();
}
