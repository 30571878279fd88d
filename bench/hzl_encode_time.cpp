// Encodes each file in memory, as JlhaLh1Pack does for libjlha-java, and
// prints its size, its stream's size and the seconds spent encoding; on two
// threads by default.
//
//   hzl_encode_time [--fast] [--threads N] [-o DIR] FILE...
//
// -o DIR also writes each raw stream to DIR/<n>.lh1, n counted from 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lzh_encoder.h"

namespace {

// An empty file counts as read and gives no bytes; a path that cannot be opened gives false.
bool ReadFile(const char* path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad() && in.is_open();
}

}  // namespace

int main(int argc, char** argv) {
    EncodeEffort effort = EncodeEffort::Best;
    int threads = 2;
    const char* outputFolder = nullptr;
    int first = 1;
    // Options must come before the files: the first argument without a leading dash ends the loop,
    // and any later option is taken as a file name. An option that needs a value but comes last
    // falls through to the usage text.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--fast") == 0) {
            effort = EncodeEffort::Fast;
        } else if (std::strcmp(argv[first], "--threads") == 0 && first + 1 < argc) {
            threads = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "-o") == 0 && first + 1 < argc) {
            outputFolder = argv[++first];
        } else {
            std::fputs("usage: hzl_encode_time [--fast] [--threads N] [-o DIR] FILE...\n", stderr);
            return 2;
        }
    }
    for (int i = first; i < argc; ++i) {
        std::vector<char> bytes;
        if (!ReadFile(argv[i], bytes)) {
            std::fprintf(stderr, "hzl_encode_time: cannot read %s\n", argv[i]);
            return 1;
        }
        std::vector<std::uint8_t> stream;
        // Reserved before the clock starts, so that the stream reallocates only if it outgrows the
        // input.
        stream.reserve(bytes.size());
        std::size_t offset = 0;
        // The clock covers the encoding and the copying in both callbacks; reading the file and
        // writing the stream stay outside it.
        const auto start = std::chrono::steady_clock::now();
        LzhEncode(
            bytes.size(),
            [&](std::uint8_t* block, std::size_t count) {
                // offset carries the position from one call to the next, so the calls together
                // must ask for no more than bytes.size().
                std::memcpy(block, bytes.data() + offset, count);
                offset += count;
            },
            [&](const std::uint8_t* block, std::size_t count) { stream.insert(stream.end(), block, block + count); },
            {}, effort, threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outputFolder != nullptr) {
            // With "-o out a b", first is 3, so a goes to out/0.lh1 and b to out/1.lh1. The folder
            // must exist already.
            const std::string path = std::string(outputFolder) + "/" + std::to_string(i - first) + ".lh1";
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
            if (!out) {
                std::fprintf(stderr, "hzl_encode_time: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        std::printf("%zu %zu %.6f %s\n", bytes.size(), stream.size(), seconds, argv[i]);
    }
    return 0;
}
