#pragma once

#include <cstddef>
#include <cstdint>

#include "lzh_format.h"
#include "position_table.h"

// A repeat of earlier bytes: `length` bytes equal to those `distance`
// positions back (1..RingSize). The two ranges may overlap, as the decoder
// copies byte by byte.
struct Match {
    int length;
    int distance;
};

// Finds matches within the last RingSize positions of a byte buffer, one
// run of positions at a time. Positions are entered once each, in order, and
// a search sees only those entered, so it never reaches bytes ahead of the
// decoder's window.
//
// Positions whose first four bytes hash alike form a binary search tree
// ordered by their strings, each new position inserted as the root. The
// strings sharing a prefix with it lie around its place, the newest met
// first on the way down, so one descent yields the nearest match of every
// length from four on. The nearest 3-byte match comes from a table of each
// three-byte hash's newest position: keying the trees by four bytes keeps
// out the many positions that share only three.
class MatchTree {
public:
    // At most one match per length MinMatch..MaxMatch is reported.
    static constexpr int MostMatches = MaxMatch - MinMatch + 1;

    // Setting up and starting afresh cost in proportion to the positions to
    // enter (see PositionHeads).
    MatchTree();

    // Forgets every position entered and starts a run over `bytes`, which
    // holds `size` bytes and must outlive the run: the next position to be
    // entered is `position`, no search looks back before it, and none is
    // entered from `end` on.
    void StartAt(const std::uint8_t* bytes, std::size_t size, std::size_t position, std::size_t end);

    // Enters the positions up to end - 1 without reporting matches.
    void Skip(std::size_t end);

    // Searches at `position` (the next one not yet entered) for matches of
    // MinMatch to `limit` bytes (`limit` at most MaxMatch and no more than
    // the bytes left), then enters it. Writes the nearest match of each
    // length that is the longest found so far, by growing length and
    // distance, to `matches` and returns how many there are.
    int FindMatches(std::size_t position, int limit, Match* matches);

private:
    int Descend(std::size_t position, int limit, Match* matches);
    std::uint32_t HashAt(std::size_t position) const;
    std::uint32_t Hash3At(std::size_t position) const;

    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    // The next position to enter.
    std::size_t entered_ = 0;
    // The newest position of each hash: the root of its tree.
    PositionHeads heads_;
    // The newest position of each three-byte hash.
    PositionHeads nearest3_;
    // The two subtrees of each position still in reach, indexed by position
    // modulo the node ring's size; the first holds the smaller strings. A
    // position's pair is written when it is entered, and only positions
    // entered since the start are reached.
    PositionLinks children_;
};
