#include "match_tree.h"

#include <algorithm>
#include <cstring>

#include "common_length.h"
#include "position_table.h"

namespace {

constexpr std::size_t WindowSize = RingSize;
// Tree nodes are kept for twice the window, so that a node is never reused
// while a path may still lead to it; nodes beyond the window are cut off
// when a descent meets them.
constexpr std::size_t NodeRing = 2 * WindowSize;
constexpr std::size_t NodeMask = NodeRing - 1;
constexpr int HashBits = 15;
// The table of the nearest position of each three-byte hash: large enough
// that a collision seldom hides the nearest 3-byte match.
constexpr int Hash3Bits = 16;
// How many nodes a descent visits at most; it bounds the time spent on
// highly repetitive data, at the price of a missed match now and then.
constexpr int DescentDepth = 64;

}  // namespace

MatchTree::MatchTree() : heads_(HashBits, WindowSize), nearest3_(Hash3Bits, WindowSize), children_(2 * NodeRing) {}

// Asked only where four bytes are left.
std::uint32_t MatchTree::HashAt(std::size_t position) const {
    std::uint32_t key;
    std::memcpy(&key, bytes_ + position, sizeof key);
    return PositionHash(key, HashBits);
}

std::uint32_t MatchTree::Hash3At(std::size_t position) const {
    const std::uint32_t key = static_cast<std::uint32_t>(bytes_[position]) |
                              static_cast<std::uint32_t>(bytes_[position + 1]) << 8 |
                              static_cast<std::uint32_t>(bytes_[position + 2]) << 16;
    return PositionHash(key, Hash3Bits);
}

void MatchTree::StartAt(const std::uint8_t* bytes, std::size_t size, std::size_t position, std::size_t end) {
    bytes_ = bytes;
    size_ = size;
    heads_.Start(position, end);
    nearest3_.Start(position, end);
    entered_ = position;
}

void MatchTree::Skip(std::size_t end) {
    while (entered_ < end) {
        const int limit = static_cast<int>(std::min<std::size_t>(MaxMatch, size_ - entered_));
        Descend(entered_, limit, nullptr);
    }
}

int MatchTree::FindMatches(std::size_t position, int limit, Match* matches) {
    return Descend(position, limit, matches);
}

// Inserts `position` as the new root of its tree. On the way down, each
// visited node goes to the new root's smaller or greater side, according to
// how its string compares; `smaller` and `greater` point at the links where
// the next node of each side is to be hung. `smallerLength` and
// `greaterLength` are the prefixes shared with the last node put on each
// side: every node further down shares at least the lesser of the two.
int MatchTree::Descend(std::size_t position, int limit, Match* matches) {
    entered_ = position + 1;
    // The last two positions start no match and are not entered.
    if (position + MinMatch > size_) {
        return 0;
    }
    const std::uint8_t* here = bytes_ + position;
    // The next position's table entries are fetched while this one's tree
    // is walked: they lie anywhere in tables larger than the first cache.
    if (position + 5 <= size_) {
        heads_.Prefetch(HashAt(position + 1));
        nearest3_.Prefetch(Hash3At(position + 1));
    }
    int best = MinMatch - 1;
    int found = 0;
    // The nearest 3-byte match comes from its own table: a tree keyed by four
    // bytes seldom holds it. Any longer match in the tree lies further back,
    // as its first three bytes hash alike.
    const std::uint32_t hash3 = Hash3At(position);
    const std::uint32_t nearest = nearest3_.Newest(hash3);
    nearest3_.Enter(hash3, position);
    if (matches != nullptr && nearest != NoPosition && position - nearest <= WindowSize) {
        const int length = CommonLength(bytes_ + nearest, here, 0, limit);
        if (length > best) {
            best = length;
            matches[found++] = Match{length, static_cast<int>(position - nearest)};
        }
    }
    // The last three positions are not entered into the tree.
    if (position + 4 > size_) {
        return found;
    }
    const std::uint32_t hash = HashAt(position);
    std::uint32_t node = heads_.Newest(hash);
    heads_.Enter(hash, position);

    const std::size_t slot = (position & NodeMask) * 2;
    std::uint32_t* smaller = &children_[slot];
    std::uint32_t* greater = &children_[slot + 1];
    int smallerLength = 0;
    int greaterLength = 0;
    for (int visits = 0;; ++visits) {
        if (node == NoPosition || position - node > WindowSize || visits == DescentDepth) {
            *smaller = NoPosition;
            *greater = NoPosition;
            return found;
        }
        std::uint32_t* pair = &children_[(node & NodeMask) * 2];
        const std::uint8_t* there = bytes_ + node;
        const int length = CommonLength(there, here, std::min(smallerLength, greaterLength), limit);
        if (length > best) {
            best = length;
            if (matches != nullptr) {
                matches[found++] = Match{length, static_cast<int>(position - node)};
            }
        }
        if (length == limit) {
            // Equal as far as can be told: the new root takes over the old
            // node's subtrees, and the old node leaves the tree.
            *smaller = pair[0];
            *greater = pair[1];
            return found;
        }
        if (there[length] < here[length]) {
            *smaller = node;
            smaller = &pair[1];
            node = *smaller;
            smallerLength = length;
        } else {
            *greater = node;
            greater = &pair[0];
            node = *greater;
            greaterLength = length;
        }
    }
}
