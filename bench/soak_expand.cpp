// Many expansions in one process, through the public ExpandFile and
// DoExpandFile only, with resident memory and open descriptors watched.
// Every fourth one fails (an input cut short, another signature, an output
// that cannot be created), so that the ways out of a failure are soaked too.
//
//   soak_expand COMPRESSED_FILE [COUNT [FOLDER]]
//
// COUNT 200 and FOLDER (for scratch files) /tmp by default. Exits 1 when the
// descriptors or the memory grew after the warm-up.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exception.h"
#include "expand_file.h"

namespace {

// Expansions before the figures are taken as the base: the first ones fault
// in the code and the allocator's arenas.
constexpr int WarmUp = 10;
// Resident memory may move by this much without counting as growth: the
// allocator does not hand back every page at once.
constexpr long RssSlackKiB = 512;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int OpenDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(folder);
    return count - 1;  // the listing's own descriptor
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Figures {
    long rssKiB;
    int descriptors;
};

Figures Now() {
    return {ResidentKiB(), OpenDescriptors()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fputs("usage: soak_expand COMPRESSED_FILE [COUNT [FOLDER]]\n", stderr);
        return 2;
    }
    const std::string input = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::string base = argc > 3 ? argv[3] : "/tmp";
    if (count <= WarmUp) {
        std::fprintf(stderr, "soak_expand: COUNT must be more than %d\n", WarmUp);
        return 2;
    }

    std::string folder = base + "/soak-expand-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("soak_expand: scratch folder");
        return 1;
    }
    const std::string output = folder + "/expanded.exe";
    const std::vector<char> whole = ReadAll(input);
    const std::string cut = folder + "/cut.ex_";
    WriteAll(cut, std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
    std::vector<char> renamed = whole;
    renamed.at(1) = 'h';
    const std::string otherSignature = folder + "/renamed.ex_";
    WriteAll(otherSignature, renamed);
    const std::string noFolder = folder + "/missing/expanded.exe";

    const Figures start = Now();
    Figures warm{};
    long highestRss = start.rssKiB;
    int unexpected = 0;
    double successSeconds = 0;
    int successes = 0;
    long expandedBytes = -1;
    for (int i = 0; i < count; ++i) {
        const auto began = std::chrono::steady_clock::now();
        if (i % 4 != 3) {
            try {
                DoExpandFile(input, output);
            } catch (const Exception& failure) {
                std::fprintf(stderr, "soak_expand: %s\n", failure.Message().c_str());
                ++unexpected;
            }
            successSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ++successes;
            struct stat info {};
            expandedBytes = stat(output.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
        } else {
            // The failures in turn, each through the boundary that never raises.
            const int which = (i / 4) % 3;
            const std::string& from = which == 0 ? cut : which == 1 ? otherSignature : input;
            const std::string& to = which == 2 ? noFolder : output;
            unexpected += ExpandFile(from, to) == -1 ? 0 : 1;
        }
        if (i + 1 == WarmUp) {
            warm = Now();
        }
        const long rss = ResidentKiB();
        highestRss = rss > highestRss ? rss : highestRss;
    }
    const Figures end = Now();
    for (const std::string& path : {output, cut, otherSignature}) {
        unlink(path.c_str());
    }
    rmdir(folder.c_str());

    const bool descriptorsFlat = end.descriptors == start.descriptors && warm.descriptors == start.descriptors;
    const bool memoryFlat = end.rssKiB - warm.rssKiB <= RssSlackKiB;
    std::printf("expansions                 %d (%d expanding %ld bytes, %d failing)\n", count, successes,
                expandedBytes, count - successes);
    std::printf("outcomes not as expected   %d\n", unexpected);
    std::printf("open descriptors           %d at the start, %d after %d, %d at the end\n", start.descriptors,
                warm.descriptors, WarmUp, end.descriptors);
    std::printf("resident memory (KiB)      %ld at the start, %ld after %d, %ld at the end, %ld at most\n",
                start.rssKiB, warm.rssKiB, WarmUp, end.rssKiB, highestRss);
    std::printf("seconds per expansion      %.3f\n", successSeconds / successes);
    std::printf("%s\n", descriptorsFlat && memoryFlat && unexpected == 0 ? "flat" : "NOT FLAT");
    return descriptorsFlat && memoryFlat && unexpected == 0 ? 0 : 1;
}
