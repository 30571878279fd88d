#include "lzh_encoder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "lazy_parser.h"
#include "lzh_model.h"
#include "optimal_parser.h"
#include "step_writer.h"

namespace {

// The best effort parses block after block, each priced with the model as
// it will be sent.
constexpr std::size_t InOrderLag = 1;
// The fast effort parses chunks of this many positions on two threads; a
// chunk is priced with the costs after the chunk before the last was sent,
// so that one thread may parse it while the other sends the last.
constexpr std::size_t ChunkLength = 32768;
constexpr std::size_t ChunkLag = 2;

void ParseInOrder(const EncoderInput& input, StepWriter& writer, const EncodeProgress& progress) {
    const std::size_t end = EncoderInput::WindowPreset + input.Size();
    OptimalParser parser(input.WithPreset(), EncoderInput::WindowPreset, end);
    std::size_t number = 0;
    for (std::size_t position = EncoderInput::WindowPreset; position < end; ++number) {
        StepBlock block{position, writer.SpareSteps()};
        position = parser.ParseBlock(position, writer.CostsFor(number), block.steps);
        writer.Put(number, std::move(block));
        if (progress) {
            progress(position - EncoderInput::WindowPreset);
        }
    }
    writer.Finish(number);
}

void ParseChunksOnTwoThreads(const EncoderInput& input, StepWriter& writer, const EncodeProgress& progress) {
    const std::size_t count = (input.Size() + ChunkLength - 1) / ChunkLength;
    std::atomic<std::size_t> next{0};
    // Takes chunks in order until none is left; only the calling thread
    // tells of its progress.
    const auto parseChunks = [&](bool tell) {
        LazyParser parser(input.WithPreset());
        for (std::size_t number = next++; number < count; number = next++) {
            const std::size_t start = number * ChunkLength;
            const std::size_t end = std::min(input.Size(), start + ChunkLength);
            StepBlock block{EncoderInput::WindowPreset + start, writer.SpareSteps()};
            parser.ParseChunk(block.start, EncoderInput::WindowPreset + end, writer.CostsFor(number), block.steps);
            writer.Put(number, std::move(block));
            if (tell && progress) {
                progress(end);
            }
        }
    };
    std::exception_ptr helperFailure;
    std::thread helper([&] {
        try {
            parseChunks(false);
        } catch (...) {
            helperFailure = std::current_exception();
            writer.Abandon();
        }
    });
    try {
        parseChunks(true);
    } catch (const StepWriter::Abandoned&) {
        // Only the helper abandons the writer while this thread parses.
        helper.join();
        std::rethrow_exception(helperFailure);
    } catch (...) {
        writer.Abandon();
        helper.join();
        throw;
    }
    helper.join();
    if (helperFailure) {
        std::rethrow_exception(helperFailure);
    }
    writer.Finish(count);
}

}  // namespace

const std::size_t EncoderInput::WindowPreset = RingFill;

EncoderInput::EncoderInput(std::size_t size) : bytes_(new std::uint8_t[WindowPreset + size]), size_(size) {
    std::fill_n(bytes_.get(), WindowPreset, static_cast<std::uint8_t>(' '));
}

void LzhEncode(const EncoderInput& input, const ByteOutput& output, const EncodeProgress& progress,
               EncodeEffort effort) {
    if (effort == EncodeEffort::Best) {
        StepWriter writer(input.WithPreset(), output, InOrderLag);
        ParseInOrder(input, writer, progress);
    } else {
        StepWriter writer(input.WithPreset(), output, ChunkLag);
        ParseChunksOnTwoThreads(input, writer, progress);
    }
}
