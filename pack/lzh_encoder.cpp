#include "lzh_encoder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "block_sender.h"
#include "chunk_matches.h"
#include "chunk_pipeline.h"
#include "lazy_parser.h"
#include "lzh_format.h"
#include "optimal_parser.h"
#include "symbol_writer.h"

namespace {

// The best effort: chunks are searched for matches ahead of the parse, on
// every thread, and sent by parsing the blocks that start in them, each
// block priced with the model as it stood two blocks before, so that the
// sending of one block overlaps the parse of the next. A block reaches into
// the next chunk, whose matches must be there as well.
void EncodeBest(std::size_t size, const ByteInput& input, SymbolWriter& symbols, const EncodeProgress& progress,
                int threads) {
    const std::size_t start = WindowPreset;
    const std::size_t end = start + size;
    // Enough chunks in reach that every thread finds one to search while
    // the oldest is parsed.
    const std::size_t slots = static_cast<std::size_t>(threads) + 2;
    // The blocks that start in a chunk reach past it into the next.
    InputChunks chunks(input, size, ChunkMatches::ChunkPositions, OptimalParser::BlockReach, slots);
    ChunkMatches matches(start, end, OptimalParser::NiceLength, slots);
    static_assert(OptimalParser::BlockReach <= ChunkMatches::ChunkPositions);
    // One tree for each thread, made by the thread that first needs it.
    std::vector<std::unique_ptr<MatchTree>> trees(static_cast<std::size_t>(threads));
    OptimalParser parser(end, matches);
    std::size_t position = start;
    // With three threads or more, one of them sends the symbols while the
    // others search and parse; with two, a third would take turns with them
    // on two cores, and the thread that parses a block sends the one before.
    const bool sendApart = threads > 2 && matches.Count() > 1;
    BlockSender sender(symbols, sendApart);

    ChunkPipeline pipeline;
    pipeline.count = matches.Count();
    pipeline.ahead = slots;
    pipeline.reach = 1;
    pipeline.threads = sendApart ? threads - 1 : threads;
    pipeline.load = [&](std::size_t chunk) { chunks.Load(chunk); };
    pipeline.prepare = [&](int worker, std::size_t chunk) {
        std::unique_ptr<MatchTree>& tree = trees[static_cast<std::size_t>(worker)];
        if (!tree) {
            tree = std::make_unique<MatchTree>();
        }
        matches.Search(chunk, chunks.Bytes(chunk), *tree);
    };
    pipeline.send = [&](std::size_t chunk) {
        const ChunkBytes bytes = chunks.Bytes(chunk);
        const std::size_t chunkEnd = std::min(end, start + (chunk + 1) * ChunkMatches::ChunkPositions);
        while (position < chunkEnd) {
            std::vector<Step>& steps = sender.Begin();
            // Room for a block's steps from the start: growing it step by
            // step costs more than the parse of a small input.
            steps.reserve(std::min(OptimalParser::BlockReach, size));
            position = parser.ParseBlock(bytes, position, sender.Costs(), steps);
            sender.Hand();
        }
    };
    if (progress) {
        pipeline.progress = [&](std::size_t sent) {
            progress(std::min(size, sent * ChunkMatches::ChunkPositions));
        };
    }
    RunPipeline(pipeline);
    sender.Finish();
}

// The fast effort: chunks are parsed on their own, chunk n priced with the
// costs after chunk n - 2 was sent, so that one thread may parse a chunk
// while another sends the one before; more threads would find no chunk
// that may be parsed.
constexpr std::size_t ParseChunkLength = 32768;
constexpr std::size_t ParseAhead = 2;

void EncodeFast(std::size_t size, const ByteInput& input, SymbolWriter& symbols, const EncodeProgress& progress,
                int threads) {
    const int workers = std::min(threads, static_cast<int>(ParseAhead));
    // A chunk's matches end within it.
    InputChunks chunks(input, size, ParseChunkLength, 0, ParseAhead);
    // One parser for each thread, made by the thread that first needs it.
    std::array<std::unique_ptr<LazyParser>, ParseAhead> parsers;
    // The steps of the chunks between their parse and their sending, and
    // the costs after c chunks were sent at c % ParseAhead, the starting
    // model's at 0.
    std::array<std::vector<Step>, ParseAhead> blocks;
    for (std::vector<Step>& block : blocks) {
        block.reserve(std::min(ParseChunkLength, size));
    }
    std::array<SymbolCosts, ParseAhead> costs;
    symbols.Costs(costs[0]);

    ChunkPipeline pipeline;
    pipeline.count = chunks.Count();
    pipeline.ahead = ParseAhead;
    pipeline.threads = workers;
    pipeline.load = [&](std::size_t chunk) { chunks.Load(chunk); };
    pipeline.prepare = [&](int worker, std::size_t chunk) {
        std::unique_ptr<LazyParser>& parser = parsers[static_cast<std::size_t>(worker)];
        if (!parser) {
            parser = std::make_unique<LazyParser>();
        }
        // The steps are gathered apart from the slots, as the two slots share
        // a cache line that the other thread may be writing meanwhile.
        std::vector<Step>& block = blocks[chunk % ParseAhead];
        std::vector<Step> steps = std::move(block);
        steps.clear();
        const std::size_t start = WindowPreset + chunk * ParseChunkLength;
        const std::size_t end = WindowPreset + std::min(size, (chunk + 1) * ParseChunkLength);
        const std::size_t priced = chunk < ParseAhead ? 0 : chunk - ParseAhead + 1;
        parser->ParseChunk(chunks.Bytes(chunk), start, end, costs[priced % ParseAhead], steps);
        block = std::move(steps);
    };
    pipeline.send = [&](std::size_t chunk) {
        symbols.PutSteps(blocks[chunk % ParseAhead]);
        symbols.Costs(costs[(chunk + 1) % ParseAhead]);
    };
    if (progress) {
        pipeline.progress = [&](std::size_t sent) { progress(std::min(size, sent * ParseChunkLength)); };
    }
    RunPipeline(pipeline);
}

}  // namespace

int MachineThreads() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
    // The cores that this process may run on, which taskset or a
    // container may keep below the machine's.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = CPU_COUNT(&allowed);
    }
#endif
    return std::clamp(cores, 1, MostThreads);
}

void LzhEncode(std::size_t size, const ByteInput& input, const ByteOutput& output, const EncodeProgress& progress,
               EncodeEffort effort, int threads) {
    BitWriter bits(output);
    SymbolWriter symbols(bits);
    const int used = threads <= 0 ? MachineThreads() : std::min(threads, MostThreads);
    if (effort == EncodeEffort::Best) {
        EncodeBest(size, input, symbols, progress, used);
    } else {
        EncodeFast(size, input, symbols, progress, used);
    }
    bits.Flush();
}
