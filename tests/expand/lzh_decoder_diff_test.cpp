// The fast decoder against the plain one, call for call, on valid, cut,
// bit-flipped and random streams, at any size and with callbacks that fail
// part-way: over function pointers (LzhDecode) and over callables that the
// compiler inlines (LzhDecodeWith), as the expansions run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "expand_errors.h"
#include "hzl_container.h"
#include "lzh_callback_decoder.h"
#include "lzh_decoder.h"
#include "plain_lzh_decoder.h"
#include "test_files.h"

namespace {

// Everything a decode showed its callbacks, in order: a source call as
// SourceMark plus the byte delivered (or NothingMark), a sink call as its
// byte; then the result, or the failure that ended the decode.
constexpr std::uint16_t SourceMark = 0x100;
constexpr std::uint16_t NothingMark = 0x200;

struct Trace {
    std::vector<std::uint16_t> calls;
    int result = -1;
    std::string failure;
};

// The stream and the failures to raise; the callbacks take no context.
struct Feed {
    const Bytes* stream = nullptr;
    std::size_t position = 0;
    long sourceCalls = 0;
    long sinkCalls = 0;
    long failAtSourceCall = 0;
    long failAtSinkCall = 0;
    Trace* trace = nullptr;
};

Feed feed;

void TracedSource(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    if (count != 1) {
        throw ELzrw1Exception("source asked for " + std::to_string(count));
    }
    if (++feed.sourceCalls == feed.failAtSourceCall) {
        throw ELzrw1Exception("source failed at call " + std::to_string(feed.sourceCalls));
    }
    if (feed.position < feed.stream->size()) {
        buffer[0] = (*feed.stream)[feed.position++];
        actualCount = 1;
        feed.trace->calls.push_back(static_cast<std::uint16_t>(SourceMark | buffer[0]));
    } else {
        actualCount = 0;
        feed.trace->calls.push_back(NothingMark);
    }
}

void TracedSink(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    if (count != 1) {
        throw ELzrw1Exception("sink given " + std::to_string(count));
    }
    feed.trace->calls.push_back(buffer[0]);
    if (++feed.sinkCalls == feed.failAtSinkCall) {
        throw ELzrw1Exception("sink failed at call " + std::to_string(feed.sinkCalls));
    }
    actualCount = count;
}

// The same callbacks as callables that the compiler can inline.
struct InlineSource {
    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        TracedSource(buffer, count, actualCount);
    }
};
struct InlineSink {
    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        TracedSink(buffer, count, actualCount);
    }
};

int InlineLzhDecode(std::int32_t expandedSize, ByteSource, ByteSink) {
    InlineSource source;
    InlineSink sink;
    return LzhDecoding::LzhDecodeWith(expandedSize, source, sink);
}

using Decoder = int (*)(std::int32_t, ByteSource, ByteSink);

struct DecodeRun {
    Bytes stream;
    std::int32_t expandedSize;
    long failAtSourceCall = 0;
    long failAtSinkCall = 0;
};

Trace Decode(Decoder decoder, const DecodeRun& run) {
    Trace trace;
    feed = Feed{};
    feed.stream = &run.stream;
    feed.failAtSourceCall = run.failAtSourceCall;
    feed.failAtSinkCall = run.failAtSinkCall;
    feed.trace = &trace;
    try {
        trace.result = decoder(run.expandedSize, TracedSource, TracedSink);
    } catch (const Exception& failure) {
        trace.failure = failure.Message();
    }
    return trace;
}

// Compares a fast decoder's trace with the plain one's, naming the first
// of its entries (a "call" or an "event") that differs rather than printing
// whole traces.
void ExpectSameTrace(const Trace& fast, const Trace& plain, const std::string& entry) {
    std::size_t same = 0;
    while (same < plain.calls.size() && same < fast.calls.size() && plain.calls[same] == fast.calls[same]) {
        ++same;
    }
    EXPECT_TRUE(same == plain.calls.size() && same == fast.calls.size())
        << entry << "s differ from " << entry << " " << same << " on (plain " << plain.calls.size() << " "
        << entry << "s, fast " << fast.calls.size() << ")";
    EXPECT_EQ(fast.result, plain.result);
    EXPECT_EQ(fast.failure, plain.failure);
}

// Compares the fast decoders' traces with the plain one's.
void ExpectSameAsPlain(const DecodeRun& run, const std::string& label) {
    SCOPED_TRACE(label + ", expanded size " + std::to_string(run.expandedSize));
    const Trace plain = Decode(PlainLzhDecode, run);
    for (const auto& [name, decoder] : {std::pair<const char*, Decoder>{"LzhDecode", LzhDecode},
                                       {"LzhDecodeWith", InlineLzhDecode}}) {
        SCOPED_TRACE(name);
        ExpectSameTrace(Decode(decoder, run), plain, "call");
    }
}

// A fixture's stream without its container header, and its expanded size.
DecodeRun FixtureRun(const std::string& name) {
    const Bytes file = ReadBytes(FixturePath(name));
    EXPECT_GE(file.size(), static_cast<std::size_t>(HzlHeaderSize));
    return {Bytes(file.begin() + HzlHeaderSize, file.end()),
            static_cast<std::int32_t>(ReadLe32(file.data() + HzlExpandedSizeOffset))};
}

const char* const ValidFixtures[] = {
    "one.ex_",       "words4095.ex_",  "words4096.ex_",      "words32769.ex_",
    "noise40000.ex_", "runs100000.ex_", "report_setup32.ex_",
};

TEST(LzhDecodeDiff, ValidStreamsAtTheirSizeAndAtOthers) {
    for (const char* name : ValidFixtures) {
        DecodeRun run = FixtureRun(name);
        const std::int32_t size = run.expandedSize;
        for (const std::int32_t other : {size, 0, -1, INT32_MIN, size - 1, size + 1, size / 2, size + 5000}) {
            run.expandedSize = other;
            ExpectSameAsPlain(run, name);
        }
    }
}

// A real program of 3.4 MB: 780,716 symbols, over which the model is
// rebuilt 46 times.
TEST(LzhDecodeDiff, StreamThatRebuildsTheModelManyTimes) {
    ExpectSameAsPlain(FixtureRun("msvcp70.ex_"), "msvcp70.ex_");
}

TEST(LzhDecodeDiff, CutStreamsReadOnAsZeroBits) {
    for (const char* name : ValidFixtures) {
        const DecodeRun whole = FixtureRun(name);
        const std::size_t length = whole.stream.size();
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, length / 3,
                                      length / 2 + 1, length - 1}) {
            if (cut > length) {
                continue;
            }
            DecodeRun run = whole;
            run.stream.resize(cut);
            ExpectSameAsPlain(run, std::string(name) + " cut to " + std::to_string(cut));
        }
    }
}

TEST(LzhDecodeDiff, BitFlippedStreams) {
    std::mt19937 random(0xF11F);
    for (const char* name : ValidFixtures) {
        const DecodeRun whole = FixtureRun(name);
        for (int round = 0; round < 12; ++round) {
            DecodeRun run = whole;
            const int flips = 1 + round % 8;
            for (int f = 0; f < flips && !run.stream.empty(); ++f) {
                const std::size_t bit = random() % (run.stream.size() * 8);
                run.stream[bit / 8] = static_cast<std::uint8_t>(run.stream[bit / 8] ^ (0x80 >> (bit % 8)));
            }
            ExpectSameAsPlain(run, std::string(name) + " flipped, round " + std::to_string(round));
        }
    }
}

// Random bits reach what encoders never write: matches into the window
// before it is written, long runs of rare symbols, odd code lengths.
TEST(LzhDecodeDiff, RandomStreams) {
    std::mt19937 random(0x5EED);
    for (int round = 0; round < 150; ++round) {
        DecodeRun run;
        run.stream.resize(random() % 6000);
        for (std::uint8_t& byte : run.stream) {
            byte = static_cast<std::uint8_t>(random());
        }
        // Mostly sizes the stream covers, some that run far into the zero
        // bits after it.
        run.expandedSize = static_cast<std::int32_t>(round % 5 == 0 ? random() % 400000 : random() % 12000);
        ExpectSameAsPlain(run, "random round " + std::to_string(round));
    }
}

TEST(LzhDecodeDiff, CallbacksThatFailPartWay) {
    const DecodeRun words = FixtureRun("words4097.ex_");
    for (const long call : {1L, 2L, 3L, 4L, 5L, 17L, 100L, 1000L, 2000L}) {
        DecodeRun run = words;
        run.failAtSourceCall = call;
        ExpectSameAsPlain(run, "source fails at call " + std::to_string(call));
        run = words;
        run.failAtSinkCall = call;
        ExpectSameAsPlain(run, "sink fails at call " + std::to_string(call));
    }
}

// A callback's failure reaches the caller unchanged, after the sink calls
// made before it.
TEST(LzhDecode, FailuresOfTheCallbacksPassThroughUnchanged) {
    struct FailCase {
        const char* label;
        long failAtSourceCall;
        long failAtSinkCall;
        const char* message;
        std::size_t bytesSent;
    };
    const FailCase cases[] = {
        {"first source call", 1, 0, "source failed at call 1", 0},
        {"source call inside the distance", 3, 0, "source failed at call 3", 0},
        {"first sink call", 0, 1, "sink failed at call 1", 1},
        {"sink call inside the match", 0, 3, "sink failed at call 3", 3},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Trace trace = Decode(LzhDecode, {{0x8E, 0x00, 0x00}, 5, c.failAtSourceCall, c.failAtSinkCall});
        EXPECT_EQ(trace.failure, c.message);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(trace.calls.begin(), trace.calls.end(),
                                                         [](std::uint16_t call) { return call < SourceMark; })),
                  c.bytesSent);
    }
}

// A source and a sink in the manner of the buffered reader and writer, with
// small blocks: the fast decoder takes and puts bytes in place where they
// offer room, the plain one calls; both must refill, write and fail alike.
constexpr std::uint16_t RefillMark = 0x400;
constexpr std::uint16_t BlockMark = 0x800;

struct HeldFeed {
    const Bytes* stream = nullptr;
    std::size_t refilled = 0;
    std::size_t refillSize = 0;
    long refills = 0;
    long blocks = 0;
    long failAtRefill = 0;
    long failAtBlock = 0;
    Trace* trace = nullptr;
};

HeldFeed held;

class HeldSource {
public:
    void operator()(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        if (next_ >= end_ && !Refill()) {
            actualCount = 0;
            return;
        }
        buffer[0] = buffer_[next_++];
        actualCount = count;
    }

    bool TakeIfHeld(unsigned wanted, unsigned& byte) {
        if (next_ >= end_) {
            return false;
        }
        byte = buffer_[next_] & (0u - wanted);
        next_ += wanted;
        return true;
    }

private:
    bool Refill() {
        if (++held.refills == held.failAtRefill) {
            throw ELzrw1Exception("refill failed at " + std::to_string(held.refills));
        }
        const std::size_t size = std::min(held.refillSize, held.stream->size() - held.refilled);
        std::copy_n(held.stream->begin() + static_cast<std::ptrdiff_t>(held.refilled), size, buffer_.begin());
        held.refilled += size;
        held.trace->calls.push_back(static_cast<std::uint16_t>(RefillMark | size));
        next_ = 0;
        end_ = size;
        return size != 0;
    }

    std::array<std::uint8_t, 64> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

// Block sizes below the decoder's room for a whole item never offer it.
constexpr std::size_t SinkBlock = 150;

class BlockSink {
public:
    void operator()(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
        if (used_ == SinkBlock) {
            WriteBlock();
        }
        block_[used_++] = buffer[0];
        actualCount = count;
    }

    std::uint8_t* SpaceFor(std::size_t room) { return SinkBlock - used_ >= room ? block_.data() + used_ : nullptr; }

    void Advance(std::size_t count) { used_ += count; }

    // The final flush, which the caller of the decoder makes.
    void WriteBlock() {
        if (++held.blocks == held.failAtBlock) {
            throw ELzrw1Exception("block write failed at " + std::to_string(held.blocks));
        }
        held.trace->calls.push_back(BlockMark);
        held.trace->calls.insert(held.trace->calls.end(), block_.begin(),
                                 block_.begin() + static_cast<std::ptrdiff_t>(used_));
        used_ = 0;
    }

private:
    std::array<std::uint8_t, SinkBlock> block_{};
    std::size_t used_ = 0;
};

HeldSource* heldSource = nullptr;
BlockSink* blockSink = nullptr;

void HeldSourceCall(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    (*heldSource)(buffer, count, actualCount);
}
void BlockSinkCall(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount) {
    (*blockSink)(buffer, count, actualCount);
}

struct HeldRun {
    DecodeRun decode;
    std::size_t refillSize = 37;
    long failAtRefill = 0;
    long failAtBlock = 0;
};

// Runs the plain decoder over the two through one-byte calls (fast false)
// or the fast decoder over them as they are, then flushes the sink.
Trace DecodeHeld(const HeldRun& run, bool fast) {
    Trace trace;
    held = HeldFeed{};
    held.stream = &run.decode.stream;
    held.refillSize = run.refillSize;
    held.failAtRefill = run.failAtRefill;
    held.failAtBlock = run.failAtBlock;
    held.trace = &trace;
    HeldSource source;
    BlockSink sink;
    heldSource = &source;
    blockSink = &sink;
    try {
        trace.result = fast ? LzhDecoding::LzhDecodeWith(run.decode.expandedSize, source, sink)
                            : PlainLzhDecode(run.decode.expandedSize, HeldSourceCall, BlockSinkCall);
        sink.WriteBlock();
    } catch (const Exception& failure) {
        trace.failure = failure.Message();
    }
    return trace;
}

void ExpectHeldSameAsPlain(const HeldRun& run, const std::string& label) {
    SCOPED_TRACE(label + ", expanded size " + std::to_string(run.decode.expandedSize) + ", refills of " +
                 std::to_string(run.refillSize));
    const Trace plain = DecodeHeld(run, false);
    ExpectSameTrace(DecodeHeld(run, true), plain, "event");
}

TEST(LzhDecodeDiff, HeldSourceAndInPlaceSinkOnValidCutAndFlippedStreams) {
    std::mt19937 random(0x4E1D);
    for (const char* name : ValidFixtures) {
        const DecodeRun whole = FixtureRun(name);
        for (const std::size_t refillSize : {std::size_t{1}, std::size_t{2}, std::size_t{37}, std::size_t{64}}) {
            HeldRun run{whole, refillSize};
            ExpectHeldSameAsPlain(run, name);
            run.decode.expandedSize = whole.expandedSize / 2;
            ExpectHeldSameAsPlain(run, std::string(name) + " at half its size");
            run = HeldRun{whole, refillSize};
            run.decode.stream.resize(whole.stream.size() / 2);
            ExpectHeldSameAsPlain(run, std::string(name) + " cut in half");
            run = HeldRun{whole, refillSize};
            for (int f = 0; f < 3 && !run.decode.stream.empty(); ++f) {
                const std::size_t bit = random() % (run.decode.stream.size() * 8);
                run.decode.stream[bit / 8] =
                    static_cast<std::uint8_t>(run.decode.stream[bit / 8] ^ (0x80 >> (bit % 8)));
            }
            ExpectHeldSameAsPlain(run, std::string(name) + " flipped");
        }
    }
}

TEST(LzhDecodeDiff, HeldSourceAndInPlaceSinkOverManyRebuilds) {
    ExpectHeldSameAsPlain(HeldRun{FixtureRun("msvcp70.ex_")}, "msvcp70.ex_");
}

TEST(LzhDecodeDiff, HeldSourceAndInPlaceSinkOnRandomStreams) {
    std::mt19937 random(0xB10C);
    for (int round = 0; round < 100; ++round) {
        HeldRun run;
        run.decode.stream.resize(random() % 6000);
        for (std::uint8_t& byte : run.decode.stream) {
            byte = static_cast<std::uint8_t>(random());
        }
        run.decode.expandedSize = static_cast<std::int32_t>(round % 5 == 0 ? random() % 400000 : random() % 12000);
        run.refillSize = 1 + random() % 64;
        ExpectHeldSameAsPlain(run, "random round " + std::to_string(round));
    }
}

TEST(LzhDecodeDiff, HeldSourceAndInPlaceSinkThatFailPartWay) {
    const DecodeRun words = FixtureRun("words4097.ex_");
    for (const long at : {1L, 2L, 3L, 10L, 30L, 100L}) {
        HeldRun run{words};
        run.failAtRefill = at;
        ExpectHeldSameAsPlain(run, "refill fails at " + std::to_string(at));
        run = HeldRun{words};
        run.failAtBlock = at;
        ExpectHeldSameAsPlain(run, "block write fails at " + std::to_string(at));
    }
}

}  // namespace
