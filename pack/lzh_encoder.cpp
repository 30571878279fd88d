#include "lzh_encoder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "lzh_model.h"
#include "match_finder.h"
#include "match_search.h"

namespace {

constexpr int ShortestMatch = MatchThreshold + 1;
constexpr int FirstMatchSymbol = 256;
// Input positions parsed together with the symbol costs of the model as it
// stands at the block's start.
constexpr std::size_t ParseBlock = 4096;
constexpr int DistanceLowBits = 6;
// A match at least this long is taken as it is, without parsing the
// positions it covers: on long repeats that saves most of the search, and a
// shorter cut there rarely pays.
constexpr int NiceLength = 48;

static_assert(MatchFinder::LongestMatch == MaxMatch);

// Sends symbols as their paths in the adaptive tree and distances in their
// prefix code, and keeps the model in step with the decoder's.
class SymbolWriter {
public:
    explicit SymbolWriter(BitWriter& bits) : bits_(bits) {
        InitModel(model_);
        // The prefix code of upper bits v is the top L bits of the first
        // table index that decodes to v.
        for (int index = 255; index >= 0; --index) {
            const auto i = static_cast<std::size_t>(index);
            const int length = DistLenTable[i];
            const std::size_t value = DistHighTable[i];
            distCode_[value] = static_cast<std::uint32_t>(index >> (8 - length));
            distCodeLength_[value] = length;
        }
    }

    // Sends the symbol's path from the root, then updates the model.
    void PutSymbol(int symbol) {
        // The walk up from the leaf yields the bits nearest the leaf first;
        // they are gathered in 32-bit words, bit k of the path at bit k, so
        // that the words sent from the top put the root's bit first.
        std::array<std::uint32_t, (NodeCount + 31) / 32> words{};
        std::uint32_t word = 0;
        int length = 0;
        for (int node = model_.Parent[static_cast<std::size_t>(NodeCount + symbol)];
             node != RootNode; node = model_.Parent[static_cast<std::size_t>(node)]) {
            word |= static_cast<std::uint32_t>(node & 1) << (length % 32);
            ++length;
            if (length % 32 == 0) {
                words[static_cast<std::size_t>(length / 32 - 1)] = word;
                word = 0;
            }
        }
        bits_.PutBits(word, length % 32);
        for (int full = length / 32 - 1; full >= 0; --full) {
            bits_.PutBits(words[static_cast<std::size_t>(full)], 32);
        }
        UpdateModel(model_, symbol);
    }

    // Sends a match distance (1..4096) as the value d = distance - 1: the
    // prefix code of its upper 6 bits, then its lower 6 bits.
    void PutDistance(int distance) {
        const auto d = static_cast<std::uint32_t>(distance - 1);
        const std::size_t high = d >> DistanceLowBits;
        bits_.PutBits(distCode_[high] << DistanceLowBits | (d & 0x3F),
                      distCodeLength_[high] + DistanceLowBits);
    }

    // Bits that a distance costs.
    int DistanceCost(int distance) const {
        return distCodeLength_[static_cast<std::size_t>(distance - 1) >> DistanceLowBits] +
               DistanceLowBits;
    }

    // The current code length of every symbol: its leaf's depth.
    void SymbolCosts(std::array<int, SymbolCount>& costs) const { CostsIn(model_, costs); }

private:
    static void CostsIn(const LzhModel& model, std::array<int, SymbolCount>& costs) {
        std::array<int, NodeCount> depth{};
        // Children sit below their parent, so a downward scan sees every
        // parent before its children.
        for (int node = RootNode; node >= 0; --node) {
            const auto n = static_cast<std::size_t>(node);
            const int child = model.Child[n];
            if (child >= NodeCount) {
                costs[static_cast<std::size_t>(child - NodeCount)] = depth[n];
            } else {
                depth[static_cast<std::size_t>(child)] = depth[n] + 1;
                depth[static_cast<std::size_t>(child + 1)] = depth[n] + 1;
            }
        }
    }

    BitWriter& bits_;
    LzhModel model_;
    std::array<std::uint32_t, 64> distCode_{};
    std::array<int, 64> distCodeLength_{};
};

// One step of a parse: a literal (length 1) or a match.
struct Step {
    int length;
    int distance;
};

// Chooses the cheapest sequence of literals and matches (a shortest path
// over the input positions) under the symbol costs of the model as it stands
// at the start of each block, and sends it. Each block is parsed a little
// beyond its end, so that the path is not cut at the block's edge; the part
// beyond is parsed again with the next block.
class Parser {
public:
    Parser(const EncoderInput& input, SymbolWriter& symbols)
        : bytes_(input.WithPreset()), end_(EncoderInput::WindowPreset + input.Size()),
          search_(bytes_, EncoderInput::WindowPreset, end_, NiceLength), symbols_(symbols) {}

    // Parses and sends the steps that cover the block starting at `start`;
    // returns where the next block starts.
    std::size_t EncodeBlock(std::size_t start) {
        const std::size_t parseEnd = std::min(end_, start + ParseBlock + MaxMatch);
        const std::size_t blockEnd = parseEnd == end_ ? end_ : start + ParseBlock;
        search_.ForgetBefore(start);
        symbols_.SymbolCosts(symbolCosts_);
        Parse(start, parseEnd, blockEnd);
        std::size_t position = start;
        for (const Step& step : blockSteps_) {
            if (step.length == 1) {
                symbols_.PutSymbol(bytes_[position]);
            } else {
                symbols_.PutSymbol(step.length + FirstMatchSymbol - ShortestMatch);
                symbols_.PutDistance(step.distance);
            }
            position += static_cast<std::size_t>(step.length);
        }
        return position;
    }

    std::size_t End() const { return end_; }

private:
    // Finds the cheapest path from `start` to `parseEnd` under symbolCosts_
    // and keeps its steps, up to the first that reaches `blockEnd`, in
    // blockSteps_.
    void Parse(std::size_t start, std::size_t parseEnd, std::size_t blockEnd) {
        const std::size_t count = parseEnd - start;
        cost_.assign(count + 1, std::numeric_limits<std::uint32_t>::max());
        choice_.resize(count + 1);
        cost_[0] = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t position = start + i;
            const std::uint32_t here = cost_[i];
            const std::uint32_t literal =
                here + static_cast<std::uint32_t>(symbolCosts_[bytes_[position]]);
            if (literal < cost_[i + 1]) {
                cost_[i + 1] = literal;
                choice_[i + 1] = Step{1, 0};
            }
            const Match* first = nullptr;
            const Match* last = nullptr;
            search_.MatchesAt(position, first, last);
            const int room = static_cast<int>(std::min<std::size_t>(MaxMatch, count - i));
            int length = ShortestMatch;
            for (const Match* match = first; match != last && length <= room; ++match) {
                const std::uint32_t base =
                    here + static_cast<std::uint32_t>(symbols_.DistanceCost(match->distance));
                const int longest = std::min(match->length, room);
                for (; length <= longest; ++length) {
                    const std::uint32_t total =
                        base + static_cast<std::uint32_t>(
                                   symbolCosts_[static_cast<std::size_t>(length + FirstMatchSymbol - ShortestMatch)]);
                    const std::size_t target = i + static_cast<std::size_t>(length);
                    if (total < cost_[target]) {
                        cost_[target] = total;
                        choice_[target] = Step{length, match->distance};
                    }
                }
            }
            if (first != last && (last - 1)->length >= NiceLength) {
                i = std::min(count, i + static_cast<std::size_t>((last - 1)->length)) - 1;
            }
        }

        steps_.clear();
        for (std::size_t at = count; at > 0; at -= static_cast<std::size_t>(choice_[at].length)) {
            steps_.push_back(choice_[at]);
        }
        blockSteps_.clear();
        std::size_t position = start;
        for (auto step = steps_.rbegin(); step != steps_.rend() && position < blockEnd; ++step) {
            blockSteps_.push_back(*step);
            position += static_cast<std::size_t>(step->length);
        }
    }

    const std::uint8_t* bytes_;
    std::size_t end_;
    MatchSearch search_;
    SymbolWriter& symbols_;
    std::array<int, SymbolCount> symbolCosts_{};
    std::vector<std::uint32_t> cost_;
    std::vector<Step> choice_;
    std::vector<Step> steps_;
    std::vector<Step> blockSteps_;
};

}  // namespace

const std::size_t EncoderInput::WindowPreset = RingFill;

EncoderInput::EncoderInput(std::size_t size) : bytes_(WindowPreset + size, 0) {
    std::fill_n(bytes_.begin(), WindowPreset, static_cast<std::uint8_t>(' '));
}

void LzhEncode(const EncoderInput& input, const ByteOutput& output,
               const EncodeProgress& progress) {
    BitWriter bits(output);
    SymbolWriter symbols(bits);
    Parser parser(input, symbols);
    for (std::size_t position = EncoderInput::WindowPreset; position < parser.End();) {
        position = parser.EncodeBlock(position);
        if (progress) {
            progress(position - EncoderInput::WindowPreset);
        }
    }
    bits.Flush();
}
