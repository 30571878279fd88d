#include "lzh_encoder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "chunk_matches.h"
#include "chunk_pipeline.h"
#include "lazy_parser.h"
#include "lzh_format.h"
#include "optimal_parser.h"
#include "symbol_writer.h"

namespace {

// The best effort: chunks are searched for matches ahead of the parse, and
// sent by parsing the blocks that start in them, each block priced with the
// model as it will be sent. A block reaches into the next chunk, whose
// matches must be there as well.
void EncodeBest(const EncoderInput& input, SymbolWriter& symbols, const EncodeProgress& progress) {
    const std::size_t start = EncoderInput::WindowPreset;
    const std::size_t end = start + input.Size();
    ChunkMatches matches(input.WithPreset(), start, end, OptimalParser::NiceLength);
    static_assert(OptimalParser::BlockReach <= ChunkMatches::ChunkPositions);
    // One tree for each thread, made by the thread that first needs it.
    std::array<std::unique_ptr<MatchTree>, 2> trees;
    OptimalParser parser(input.WithPreset(), end, matches);
    std::size_t position = start;
    // Room for a block's steps from the start: growing it step by step
    // costs more than the parse of a small input.
    StepBlock block;
    block.steps.reserve(std::min(OptimalParser::BlockReach, input.Size()));
    SymbolCosts costs;

    ChunkPipeline pipeline;
    pipeline.count = matches.Count();
    pipeline.ahead = ChunkMatches::Slots;
    pipeline.reach = 1;
    pipeline.prepare = [&](int worker, std::size_t chunk) {
        std::unique_ptr<MatchTree>& tree = trees[static_cast<std::size_t>(worker)];
        if (!tree) {
            tree = std::make_unique<MatchTree>(input.WithPreset(), end);
        }
        matches.Search(chunk, *tree);
    };
    pipeline.send = [&](std::size_t chunk) {
        const std::size_t chunkEnd = std::min(end, start + (chunk + 1) * ChunkMatches::ChunkPositions);
        while (position < chunkEnd) {
            block.start = position;
            block.steps.clear();
            symbols.Costs(costs);
            position = parser.ParseBlock(position, costs, block.steps);
            symbols.PutBlock(input.WithPreset(), block);
        }
    };
    if (progress) {
        pipeline.progress = [&](std::size_t sent) {
            progress(std::min(input.Size(), sent * ChunkMatches::ChunkPositions));
        };
    }
    RunPipeline(pipeline);
}

// The fast effort: chunks are parsed on their own, chunk n priced with the
// costs after chunk n - 2 was sent, so that one thread may parse a chunk
// while the other sends the one before.
constexpr std::size_t ParseChunkLength = 32768;
constexpr std::size_t ParseAhead = 2;

void EncodeFast(const EncoderInput& input, SymbolWriter& symbols, const EncodeProgress& progress) {
    // One parser for each thread, made by the thread that first needs it.
    std::array<std::unique_ptr<LazyParser>, 2> parsers;
    // The steps of the chunks between their parse and their sending, and
    // the costs after c chunks were sent at c % ParseAhead, the starting
    // model's at 0.
    std::array<StepBlock, ParseAhead> blocks;
    for (StepBlock& block : blocks) {
        block.steps.reserve(std::min(ParseChunkLength, input.Size()));
    }
    std::array<SymbolCosts, ParseAhead> costs;
    symbols.Costs(costs[0]);

    ChunkPipeline pipeline;
    pipeline.count = (input.Size() + ParseChunkLength - 1) / ParseChunkLength;
    pipeline.ahead = ParseAhead;
    pipeline.prepare = [&](int worker, std::size_t chunk) {
        std::unique_ptr<LazyParser>& parser = parsers[static_cast<std::size_t>(worker)];
        if (!parser) {
            parser = std::make_unique<LazyParser>(input.WithPreset());
        }
        // The steps are gathered apart from the slots, as the two slots share
        // a cache line that the other thread may be writing meanwhile.
        StepBlock& block = blocks[chunk % ParseAhead];
        std::vector<Step> steps = std::move(block.steps);
        steps.clear();
        const std::size_t start = EncoderInput::WindowPreset + chunk * ParseChunkLength;
        const std::size_t end = EncoderInput::WindowPreset + std::min(input.Size(), (chunk + 1) * ParseChunkLength);
        const std::size_t priced = chunk < ParseAhead ? 0 : chunk - ParseAhead + 1;
        parser->ParseChunk(start, end, costs[priced % ParseAhead], steps);
        block = StepBlock{start, std::move(steps)};
    };
    pipeline.send = [&](std::size_t chunk) {
        symbols.PutBlock(input.WithPreset(), blocks[chunk % ParseAhead]);
        symbols.Costs(costs[(chunk + 1) % ParseAhead]);
    };
    if (progress) {
        pipeline.progress = [&](std::size_t sent) { progress(std::min(input.Size(), sent * ParseChunkLength)); };
    }
    RunPipeline(pipeline);
}

}  // namespace

const std::size_t EncoderInput::WindowPreset = RingFill;

// The input's memory is obtained without throwing and its lack raised as
// std::bad_alloc here: AddressSanitizer ends the process at a plain new that
// fails, even where it is told to let allocations fail, so that a sanitized
// build could not show how a shortage ends.
EncoderInput::EncoderInput(std::size_t size)
    : bytes_(new (std::nothrow) std::uint8_t[WindowPreset + size]), size_(size) {
    if (!bytes_) {
        throw std::bad_alloc();
    }
    std::fill_n(bytes_.get(), WindowPreset, static_cast<std::uint8_t>(' '));
}

void LzhEncode(const EncoderInput& input, const ByteOutput& output, const EncodeProgress& progress,
               EncodeEffort effort) {
    BitWriter bits(output);
    SymbolWriter symbols(bits);
    if (effort == EncodeEffort::Best) {
        EncodeBest(input, symbols, progress);
    } else {
        EncodeFast(input, symbols, progress);
    }
    bits.Flush();
}
