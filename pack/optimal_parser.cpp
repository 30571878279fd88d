#include "optimal_parser.h"

#include <algorithm>
#include <limits>

namespace {

// A choice of step in one word, its distance above its symbol.
constexpr int SymbolBits = 16;

constexpr std::uint32_t PackChoice(int symbol, int distance) {
    return static_cast<std::uint32_t>(distance) << SymbolBits | static_cast<std::uint32_t>(symbol);
}

constexpr Step UnpackChoice(std::uint32_t choice) {
    return Step{static_cast<int>(choice & ((1u << SymbolBits) - 1)), static_cast<int>(choice >> SymbolBits)};
}

}  // namespace

OptimalParser::OptimalParser(std::size_t end, const ChunkMatches& matches) : end_(end), matches_(matches) {}

std::size_t OptimalParser::ParseBlock(const ChunkBytes& bytes, std::size_t start, const SymbolCosts& costs,
                                      std::vector<Step>& steps) {
    const std::size_t parseEnd = std::min(end_, start + BlockReach);
    const std::size_t blockEnd = parseEnd == end_ ? end_ : start + BlockLength;

    const std::size_t count = parseEnd - start;
    cost_.assign(count + 1, std::numeric_limits<std::uint32_t>::max());
    choice_.resize(count + 1);
    std::uint32_t* const cost = cost_.data();
    std::uint32_t* const choice = choice_.data();
    cost[0] = 0;
    // The cost of each match length, indexed by the length.
    const int* const lengthCosts = costs.data() + MatchSymbol(0);
    const std::uint8_t* const here = bytes.At(start);
    // The matches of the chunk that position start + i is in, from
    // position start + firstAt on, up to start + chunkEnd.
    const Match* found = nullptr;
    const std::uint32_t* first = nullptr;
    std::size_t firstAt = 0;
    std::size_t chunkEnd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= chunkEnd) {
            firstAt = i;
            chunkEnd = matches_.MatchesFrom(start + i, found, first) - start;
        }
        const std::uint32_t reached = cost[i];
        const std::uint32_t literal = reached + static_cast<std::uint32_t>(costs[here[i]]);
        if (literal < cost[i + 1]) {
            cost[i + 1] = literal;
            choice[i + 1] = here[i];
        }
        const Match* const firstMatch = found + first[i - firstAt];
        const Match* const last = found + first[i - firstAt + 1];
        const int room = static_cast<int>(std::min<std::size_t>(MaxMatch, count - i));
        int length = MinMatch;
        for (const Match* match = firstMatch; match != last && length <= room; ++match) {
            const std::uint32_t base = reached + static_cast<std::uint32_t>(DistanceCost(match->distance));
            const std::uint32_t code = PackChoice(MatchSymbol(0), match->distance);
            const int longest = std::min(match->length, room);
            // Without branches: which lengths improve on the costs so far
            // follows no pattern that a prediction could learn.
            for (; length <= longest; ++length) {
                const std::size_t target = i + static_cast<std::size_t>(length);
                const std::uint32_t total = base + static_cast<std::uint32_t>(lengthCosts[length]);
                const std::uint32_t known = cost[target];
                const bool better = total < known;
                cost[target] = better ? total : known;
                choice[target] = better ? code + static_cast<std::uint32_t>(length) : choice[target];
            }
        }
        // The positions that a long match covers are skipped only when the
        // match fits in what is left to parse: its end is then reached. A
        // match cut short by the parse's end may leave that end reached only
        // through the positions it would skip.
        if (firstMatch != last && (last - 1)->length >= NiceLength && (last - 1)->length <= room) {
            i += static_cast<std::size_t>((last - 1)->length) - 1;
        }
    }

    path_.clear();
    path_.reserve(count);
    for (std::size_t at = count; at > 0;) {
        const Step step = UnpackChoice(choice[at]);
        path_.push_back(step);
        at -= static_cast<std::size_t>(StepLength(step));
    }
    std::size_t position = start;
    for (auto step = path_.rbegin(); step != path_.rend() && position < blockEnd; ++step) {
        steps.push_back(*step);
        position += static_cast<std::size_t>(StepLength(*step));
    }
    return position;
}
