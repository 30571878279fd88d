#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A repeat of earlier bytes: `length` bytes equal to those `distance`
// positions back (1..4096). The two ranges may overlap, as the decoder
// copies byte by byte.
struct Match {
    int length;
    int distance;
};

// Finds matches within the last 4096 positions of a byte buffer. Positions
// are entered once each, in order; a search only ever sees positions
// already entered, so it never reaches bytes that lie ahead of the
// decoder's window.
//
// The positions whose first three bytes hash alike form a binary search
// tree, ordered by the bytes that follow each position, into which every
// new position is inserted as the root. Any strings that share a prefix
// with the new one lie together around its place in that order, and the
// newest of them is met first on the way down, so one descent yields the
// nearest match of every length.
class MatchFinder {
public:
    // Longest length that a search reports.
    static constexpr int LongestMatch = 60;
    // At most one match per length 3..60 is reported.
    static constexpr int MostMatches = LongestMatch - 2;
    // Farthest a match may lie back.
    static constexpr std::size_t WindowSize = 4096;

    // `bytes` holds `size` bytes and must outlive the finder.
    MatchFinder(const std::uint8_t* bytes, std::size_t size);

    // Forgets every position entered: the next one to be entered is
    // `position`, and no search looks back before it.
    void StartAt(std::size_t position);

    // Enters the positions up to end - 1 without reporting matches.
    void Skip(std::size_t end);

    // Searches at `position` (the next one not yet entered) for matches of
    // 3 to `limit` bytes (`limit` at most LongestMatch and no more than the
    // bytes left), then enters it. Writes the nearest match of each length
    // that is the longest found so far, by growing length and distance, to
    // `matches` and returns how many there are.
    int FindMatches(std::size_t position, int limit, Match* matches);

private:
    int Descend(std::size_t position, int limit, Match* matches);
    std::uint32_t HashAt(std::size_t position) const;

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t entered_ = 0;
    // The newest position of each hash: the root of its tree.
    std::vector<std::uint32_t> head_;
    // The two subtrees of each position still in reach, indexed by position
    // modulo the node ring's size; the first holds the smaller strings.
    std::vector<std::uint32_t> children_;
};
