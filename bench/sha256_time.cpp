// sha256_time [MIB] [RUNS]: times SHA-256 in one process over MIB mebibytes
// (64) of pseudo-random bytes held in memory, RUNS times (15): added in one
// piece ("whole"), and in pieces of 1000 bytes ("pieces", which leave a
// partial block behind almost every time), on the compress that Sha256
// chose; then each compress alone over the same blocks ("portable", and
// "sha-ext" where the processor has the SHA extensions). Prints the digest,
// so that two builds can be seen to agree, and the least and median time of
// each as MB/s (10^6 bytes a second).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sha256.h"
#include "sha256_compress.h"

namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char* what, std::size_t size, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const double megabytes = static_cast<double>(size) / 1e6;
    std::printf("%-8s least %.4f s  median %.4f s  %7.1f MB/s (least)  %7.1f MB/s (median)\n", what,
                times.front(), times[times.size() / 2], megabytes / times.front(),
                megabytes / times[times.size() / 2]);
}

// Times one way of adding the bytes; every run must give the same digest.
template <typename AddAll>
bool Time(const char* what, std::size_t size, int runs, const std::string& expected, AddAll addAll) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Sha256 sha;
        const double start = Seconds();
        addAll(sha);
        const Sha256Digest digest = sha.Finish();
        times.push_back(Seconds() - start);
        if (HexText(digest) != expected) {
            std::fprintf(stderr, "sha256_time: %s gave %s\n", what, HexText(digest).c_str());
            return false;
        }
    }
    Report(what, size, times);
    return true;
}

// Times one compress over every block; it must leave the state that the
// portable one leaves.
void TimeCompress(const char* what, Sha256Compress* compress, const std::vector<std::uint8_t>& bytes, int runs) {
    Sha256State expected{};
    Sha256CompressPortable(expected, bytes.data(), bytes.size() / 64);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Sha256State state{};
        const double start = Seconds();
        compress(state, bytes.data(), bytes.size() / 64);
        times.push_back(Seconds() - start);
        if (state != expected) {
            std::fprintf(stderr, "sha256_time: %s differs from the portable compress\n", what);
            std::exit(1);
        }
    }
    Report(what, bytes.size(), times);
}

}  // namespace

int main(int argc, char** argv) {
    const long mebibytes = argc > 1 ? std::max(1L, std::atol(argv[1])) : 64;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(mebibytes) << 20);
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (std::uint8_t& byte : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<std::uint8_t>(state >> 56);
    }
    const std::string expected = HexText(Sha256Of(bytes.data(), bytes.size()));
    Sha256Compress* const extensions = Sha256ShaExtensionsCompress();
    std::printf("%zu bytes, %d runs each, digest %s, Sha256 on the %s compress\n", bytes.size(), runs,
                expected.c_str(), Sha256ChosenCompress() == Sha256CompressPortable ? "portable" : "sha-ext");
    const bool whole = Time("whole", bytes.size(), runs, expected,
                            [&](Sha256& sha) { sha.Add(bytes.data(), bytes.size()); });
    const bool pieces = Time("pieces", bytes.size(), runs, expected, [&](Sha256& sha) {
        for (std::size_t at = 0; at < bytes.size(); at += 1000) {
            sha.Add(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
        }
    });
    if (!whole || !pieces) {
        return 1;
    }
    TimeCompress("portable", Sha256CompressPortable, bytes, runs);
    if (extensions != nullptr) {
        TimeCompress("sha-ext", extensions, bytes, runs);
    }
    return 0;
}
