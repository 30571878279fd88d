// decode_time FILE.ex_ [RUNS]: times, in one process and RUNS times (15),
// ExpandBytes of the container held in memory into a sink that only counts
// ("decode", the launcher's expansion), and the model's update alone over
// the stream's leaf codes ("update"). The least time of the runs scatters far
// less on shared cores than a whole process's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "exception.h"
#include "expand_file.h"
#include "hzl_container.h"
#include "lzh_decoder_tree.h"

namespace {

using namespace LzhDecoding;

// The leaf codes of the stream's symbols in order, read a bit at a time
// down the shared tree: slow, and outside the timing.
std::vector<std::uint16_t> LeafCodesOf(const std::vector<std::uint8_t>& file, std::int32_t expandedSize) {
    std::size_t bit = 8 * HzlHeaderSize;
    const auto take = [&](unsigned count) {
        unsigned value = 0;
        for (; count != 0; --count, ++bit) {
            const unsigned byte = bit / 8 < file.size() ? file[bit / 8] : 0u;
            value = 2 * value + ((byte >> (7 - bit % 8)) & 1u);
        }
        return value;
    };
    const auto tree = std::make_unique<LzhTree>();
    InitDecoderTree(*tree);
    std::vector<std::uint16_t> codes;
    for (std::int32_t remaining = expandedSize; remaining > 0;) {
        unsigned leafCode = tree->child[RootNode];
        while (leafCode < NodeCount) {
            leafCode = tree->child[leafCode + take(1)];
        }
        const int symbol = static_cast<int>(leafCode) - NodeCount;
        if (symbol < 256) {
            --remaining;
        } else {
            take(DistLenTable[take(8)] - 2u);
            remaining -= MatchLength(symbol);
        }
        codes.push_back(static_cast<std::uint16_t>(leafCode));
        UpdateDecoderTree(*tree, leafCode);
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
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "decode_time: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (file.size() < HzlHeaderSize || ReadLe32(file.data()) != HzlSignature) {
        std::fprintf(stderr, "decode_time: %s is not a \"!HZL\" container\n", argv[1]);
        return 1;
    }
    const auto expandedSize = static_cast<std::int32_t>(ReadLe32(file.data() + HzlExpandedSizeOffset));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

    const std::vector<std::uint16_t> codes = LeafCodesOf(file, expandedSize);
    std::vector<double> decode;
    std::vector<double> update;
    for (int run = 0; run < runs; ++run) {
        std::size_t expanded = 0;
        double start = Seconds();
        try {
            ExpandBytes(file.data(), file.size(), argv[1],
                        [&expanded](const std::uint8_t*, std::size_t count) { expanded += count; });
        } catch (const Exception& failure) {
            std::fprintf(stderr, "decode_time: %s\n", failure.Message().c_str());
            return 1;
        }
        decode.push_back(Seconds() - start);
        if (expanded != static_cast<std::size_t>(expandedSize)) {
            std::fprintf(stderr, "decode_time: %s expanded to %zu bytes\n", argv[1], expanded);
            return 1;
        }

        const auto tree = std::make_unique<LzhTree>();
        InitDecoderTree(*tree);
        start = Seconds();
        for (const std::uint16_t leafCode : codes) {
            UpdateDecoderTree(*tree, leafCode);
        }
        update.push_back(Seconds() - start);
    }
    std::printf("%d bytes, %zu symbols, %d runs each\n", expandedSize, codes.size(), runs);
    Report("decode", decode, codes.size());
    Report("update", update, codes.size());
    return 0;
}
