// Feeds arbitrary compressed payload files to the expansion operation: it
// must either succeed with exactly the header's expanded size or fail with
// one of its own exceptions and leave no output behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exception.h"
#include "expand_file.h"
#include "hzl_container.h"

namespace {

struct Paths {
    std::string input;
    std::string output;
};

const Paths& WorkPaths() {
    static const Paths paths = [] {
        char folder[] = "/tmp/expand-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::abort();
        }
        return Paths{std::string(folder) + "/in.ex_", std::string(folder) + "/out"};
    }();
    return paths;
}

// The size of a file, or -1 when there is none.
long long SizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Paths& paths = WorkPaths();
    std::FILE* file = std::fopen(paths.input.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    // Keep the declared size small, so that a run stays quick.
    if (size >= static_cast<std::size_t>(HzlHeaderSize) && ReadLe32(data + HzlExpandedSizeOffset) > (1u << 20)) {
        return 0;
    }
    try {
        DoExpandFile(paths.input, paths.output);
        if (SizeOf(paths.output) != static_cast<long long>(ReadLe32(data + HzlExpandedSizeOffset))) {
            std::abort();
        }
    } catch (const Exception&) {
        if (SizeOf(paths.output) != -1) {
            std::abort();
        }
    }
    return 0;
}
