#include "lazy_parser.h"

#include <algorithm>
#include <cstring>

#include "common_length.h"
#include "position_table.h"

namespace {

constexpr std::size_t WindowSize = RingSize;
// Positions kept in the chains: twice the window, so that a chain link is
// never overwritten while the position it belongs to is still in reach.
constexpr std::size_t ChainRing = 2 * WindowSize;
constexpr int HashBits = 14;
constexpr int Hash3Bits = 14;
// How many earlier positions with the same hash a search looks at: it
// bounds the time spent on repetitive data, at the price of a missed match
// now and then.
constexpr int ChainDepth = 32;

}  // namespace

LazyParser::LazyParser() : heads_(HashBits, WindowSize), previous_(ChainRing), heads3_(Hash3Bits, WindowSize) {}

// Both hashes take four bytes at once; the positions entered and searched
// have four bytes left in the chunk.
std::uint32_t LazyParser::HashAt(std::size_t position) const {
    std::uint32_t key;
    std::memcpy(&key, bytes_ + position, sizeof key);
    return PositionHash(key, HashBits);
}

std::uint32_t LazyParser::Hash3At(std::size_t position) const {
    std::uint32_t key;
    std::memcpy(&key, bytes_ + position, sizeof key);
    return PositionHash(key & 0xFFFFFFu, Hash3Bits);
}

void LazyParser::EnterUpTo(std::size_t end) {
    // Positions with fewer than four bytes left start no match that a
    // search would look for.
    const std::size_t last = std::min(end, chunkEnd_ < 4 ? 0 : chunkEnd_ - 3);
    for (; entered_ < last; ++entered_) {
        Enter(entered_, HashAt(entered_), Hash3At(entered_));
    }
    entered_ = std::max(entered_, end);
}

void LazyParser::Enter(std::size_t position, std::uint32_t hash, std::uint32_t hash3) {
    previous_[position % ChainRing] = heads_.Newest(hash);
    heads_.Enter(hash, position);
    heads3_.Enter(hash3, position);
}

int LazyParser::Saving(std::size_t position, int length, int distance) const {
    const std::size_t from = position - chunkStart_;
    return static_cast<int>(literals_[from + static_cast<std::size_t>(length)] - literals_[from]) -
           (*costs_)[static_cast<std::size_t>(MatchSymbol(length))] - DistanceCost(distance);
}

LazyParser::Candidate LazyParser::Find(std::size_t position) {
    EnterUpTo(position);
    entered_ = position + 1;
    Candidate best;
    const int limit = static_cast<int>(std::min<std::size_t>(MaxMatch, chunkEnd_ - position));
    // A position with four bytes left is searched, then entered with the
    // hashes the search computed; one with fewer is neither.
    if (limit >= 4) {
        const std::uint32_t hash = HashAt(position);
        const std::uint32_t hash3 = Hash3At(position);
        int bestSaving = 0;
        // Every length up to `longest` is to be had at a nearer distance
        // than those still to come, which can therefore only offer longer
        // ones.
        int longest = MinMatch - 1;
        const std::uint8_t* here = bytes_ + position;
        const auto consider = [&](std::uint32_t node) {
            const int length = CommonLength(bytes_ + node, here, 0, limit);
            const int distance = static_cast<int>(position - node);
            for (int cut = longest + 1; cut <= length; ++cut) {
                const int saving = Saving(position, cut, distance);
                if (saving > bestSaving) {
                    bestSaving = saving;
                    best = Candidate{cut, distance};
                }
            }
            longest = std::max(longest, length);
        };
        // The nearest position whose three bytes hash alike offers the
        // cheapest 3-byte match; the chains, keyed by four bytes, the longer
        // ones.
        const std::uint32_t nearest3 = heads3_.Newest(hash3);
        if (nearest3 != NoPosition && position - nearest3 <= WindowSize) {
            consider(nearest3);
        }
        std::uint32_t node = heads_.Newest(hash);
        for (int visits = 0; visits < ChainDepth && longest < limit && node != NoPosition &&
                             position - node <= WindowSize;
             ++visits, node = previous_[node % ChainRing]) {
            if (bytes_[node + static_cast<std::size_t>(longest)] == here[longest]) {
                consider(node);
            }
        }
        Enter(position, hash, hash3);
    }
    return best;
}

// A search walks at most ChainDepth positions of a chain, newest first, and
// looks at the newest of a three-byte hash. Where the positions to enter
// start with a run of one byte value (the preset spaces), only the last
// ChainDepth positions with four bytes of the run can be reached, so
// entering starts there.
std::size_t LazyParser::FirstToEnter(std::size_t from, std::size_t start) const {
    std::size_t run = from;
    while (run < start && bytes_[run] == bytes_[from]) {
        ++run;
    }
    constexpr std::size_t Reached = ChainDepth + 3;
    return run - from > Reached ? run - Reached : from;
}

void LazyParser::ParseChunk(const ChunkBytes& bytes, std::size_t chunkStart, std::size_t chunkEnd,
                            const SymbolCosts& costs, std::vector<Step>& steps) {
    bytes_ = bytes.bytes;
    const std::size_t start = chunkStart - bytes.first;
    const std::size_t end = chunkEnd - bytes.first;
    chunkStart_ = start;
    chunkEnd_ = end;
    entered_ = FirstToEnter(start - std::min(start, WindowSize), start);
    heads_.Start(entered_, end);
    heads3_.Start(entered_, end);
    costs_ = &costs;
    literals_.resize(end - start + 1);
    literals_[0] = 0;
    for (std::size_t position = start; position < end; ++position) {
        literals_[position - start + 1] =
            literals_[position - start] + static_cast<std::uint32_t>(costs[bytes_[position]]);
    }

    std::size_t position = start;
    Candidate here = Find(start);
    while (position < end) {
        const Candidate next = here.length != 0 && position + 1 < end ? Find(position + 1) : Candidate{};
        if (here.length != 0 &&
            (next.length == 0 || Saving(position + 1, next.length, next.distance) <=
                                     Saving(position, here.length, here.distance))) {
            steps.push_back(Step{MatchSymbol(here.length), here.distance});
            position += static_cast<std::size_t>(here.length);
            here = position < end ? Find(position) : Candidate{};
        } else {
            steps.push_back(Step{bytes_[position], 0});
            ++position;
            here = here.length != 0 ? next : position < end ? Find(position) : Candidate{};
        }
    }
}
