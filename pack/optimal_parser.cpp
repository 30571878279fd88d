#include "optimal_parser.h"

#include <algorithm>
#include <limits>

OptimalParser::OptimalParser(std::size_t end, const ChunkMatches& matches) : end_(end), matches_(matches) {}

std::size_t OptimalParser::ParseBlock(const ChunkBytes& bytes, std::size_t start, const SymbolCosts& costs,
                                      std::vector<Step>& steps) {
    const std::size_t parseEnd = std::min(end_, start + BlockReach);
    const std::size_t blockEnd = parseEnd == end_ ? end_ : start + BlockLength;

    const std::size_t count = parseEnd - start;
    cost_.assign(count + 1, std::numeric_limits<std::uint32_t>::max());
    choice_.resize(count + 1);
    cost_[0] = 0;
    const std::uint8_t* const here = bytes.At(start);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t position = start + i;
        const std::uint32_t reached = cost_[i];
        const std::uint32_t literal = reached + static_cast<std::uint32_t>(costs[here[i]]);
        if (literal < cost_[i + 1]) {
            cost_[i + 1] = literal;
            choice_[i + 1] = Step{here[i], 0};
        }
        const Match* first = nullptr;
        const Match* last = nullptr;
        matches_.MatchesAt(position, first, last);
        const int room = static_cast<int>(std::min<std::size_t>(MaxMatch, count - i));
        int length = MinMatch;
        for (const Match* match = first; match != last && length <= room; ++match) {
            const std::uint32_t base = reached + static_cast<std::uint32_t>(DistanceCost(match->distance));
            const int longest = std::min(match->length, room);
            for (; length <= longest; ++length) {
                const std::uint32_t total =
                    base + static_cast<std::uint32_t>(costs[static_cast<std::size_t>(MatchSymbol(length))]);
                const std::size_t target = i + static_cast<std::size_t>(length);
                if (total < cost_[target]) {
                    cost_[target] = total;
                    choice_[target] = Step{MatchSymbol(length), match->distance};
                }
            }
        }
        // The positions that a long match covers are skipped only when the
        // match fits in what is left to parse: its end is then reached. A
        // match cut short by the parse's end may leave that end reached only
        // through the positions it would skip.
        if (first != last && (last - 1)->length >= NiceLength && (last - 1)->length <= room) {
            i += static_cast<std::size_t>((last - 1)->length) - 1;
        }
    }

    path_.clear();
    path_.reserve(count);
    for (std::size_t at = count; at > 0; at -= static_cast<std::size_t>(StepLength(choice_[at]))) {
        path_.push_back(choice_[at]);
    }
    std::size_t position = start;
    for (auto step = path_.rbegin(); step != path_.rend() && position < blockEnd; ++step) {
        steps.push_back(*step);
        position += static_cast<std::size_t>(StepLength(*step));
    }
    return position;
}
