// Times the decoder inside one process on a "!HZL" container held in
// memory, with no file read or written while it runs (bench/README.md):
//
//   decode_time FILE.ex_ [RUNS]
//
// "decode" is the whole decode loop, "update" the model's update alone on
// the leaf codes that one decode read. Each runs RUNS times (15); the least,
// which scatters less on shared cores, and the median are printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buffered_io.h"
#include "file_layer.h"
#include "hzl_container.h"
#include "lzh_decode_loop.h"

namespace {

using namespace LzhDecoding;

// Reads the whole file through the file layer, which leaves the handle at
// its end; false when a read fails.
bool ReadToEnd(FileHandle file, std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> block(IoBlockSize);
    for (;;) {
        const std::int32_t got = FileRead(file, block.data(), IoBlockSize);
        if (got <= 0) {
            return got == 0;
        }
        bytes.insert(bytes.end(), block.begin(), block.begin() + got);
    }
}

// Hands the whole stream to the expansion's buffered reader as if one
// refill had placed it in the input buffer, and leaves ExpandIo's input
// handle at the end of the file, so that a read past the stream finds the
// end of the input as the expansion does.
void HoldStream(const std::vector<std::uint8_t>& stream, FileHandle atEnd) {
    ExpandIo.inputBuffer.reset(new std::uint8_t[std::max<std::size_t>(stream.size(), IoBlockSize)]);
    std::copy(stream.begin(), stream.end(), ExpandIo.inputBuffer.get());
    ExpandIo.inputHandle = atEnd;
}

// Starts the reader at the stream's first byte.
BufferedReader StreamReader(const std::vector<std::uint8_t>& stream) {
    ExpandIo.inputPosition = 1;
    ExpandIo.inputAvailable = static_cast<std::int32_t>(stream.size());
    return BufferedReader();
}

// The output in memory. The decode loop may fill all WindowRoom bytes that
// it asks for in place, so the buffer has that many past the expanded size.
struct InPlaceSink {
    std::uint8_t* next;

    void operator()(const std::uint8_t* bytes, std::uint16_t count, std::uint16_t& taken) {
        std::memcpy(next, bytes, count);
        next += count;
        taken = count;
    }

    std::uint8_t* SpaceFor(std::size_t) const { return next; }
    void Advance(std::size_t count) { next += count; }
};

// The leaf codes of the stream's symbols, in order, as the decoder reads them.
std::vector<std::uint16_t> LeafCodesOf(const std::vector<std::uint8_t>& stream, std::int32_t expandedSize) {
    LzhTables tables = AllocTables();
    LzhTree& tree = *tables.tree;
    InitDecoderTree(tree);
    BufferedReader source = StreamReader(stream);
    BitReader<BufferedReader> reader(source);
    std::vector<std::uint16_t> codes;
    for (std::int32_t remaining = expandedSize; remaining > 0;) {
        const unsigned leafCode = ReadCode(tree, reader);
        const unsigned symbol = leafCode - NodeCount;
        if (symbol < LiteralCount) {
            --remaining;
        } else {
            DecodeDistance(reader);
            remaining -= MatchLength(static_cast<int>(symbol));
        }
        codes.push_back(static_cast<std::uint16_t>(leafCode));
        UpdateDecoderTree(tree, leafCode);
    }
    return codes;
}

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char* what, std::vector<double> times, std::size_t symbols) {
    std::sort(times.begin(), times.end());
    std::printf("%-8s least %.4f s  median %.4f s  %.1f ns a symbol\n", what, times.front(),
                times[times.size() / 2], times.front() / static_cast<double>(symbols) * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: decode_time FILE.ex_ [RUNS]\n", stderr);
        return 2;
    }
    const FileHandle input = FileOpenRead(argv[1]);
    std::vector<std::uint8_t> file;
    if (input <= 0 || !ReadToEnd(input, file)) {
        std::fprintf(stderr, "decode_time: cannot read %s\n", argv[1]);
        return 1;
    }
    if (file.size() < HzlHeaderSize || ReadLe32(file.data()) != HzlSignature) {
        std::fprintf(stderr, "decode_time: %s is not a \"!HZL\" container\n", argv[1]);
        return 1;
    }
    const auto expandedSize = static_cast<std::int32_t>(ReadLe32(file.data() + HzlExpandedSizeOffset));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::vector<std::uint8_t> stream(file.begin() + HzlHeaderSize, file.end());
    ExpandIo.inputPath = argv[1];
    HoldStream(stream, input);
    std::vector<std::uint8_t> output(static_cast<std::size_t>(std::max(expandedSize, 0)) + WindowRoom);

    const std::vector<std::uint16_t> codes = LeafCodesOf(stream, expandedSize);
    std::vector<double> decode;
    std::vector<double> update;
    for (int run = 0; run < runs; ++run) {
        BufferedReader source = StreamReader(stream);
        InPlaceSink sink{output.data()};
        double start = Seconds();
        LzhDecodeWith(expandedSize, source, sink);
        decode.push_back(Seconds() - start);

        LzhTables tables = AllocTables();
        InitDecoderTree(*tables.tree);
        start = Seconds();
        for (const std::uint16_t leafCode : codes) {
            UpdateDecoderTree(*tables.tree, leafCode);
        }
        update.push_back(Seconds() - start);
    }
    std::printf("%d bytes, %zu symbols, %d runs each\n", expandedSize, codes.size(), runs);
    Report("decode", decode, codes.size());
    Report("update", update, codes.size());
    return 0;
}
