/*
 * Runs packing and expanding for a pair of paths and turns an Exception into a printed message and
 * an exit code. Packing a large enough input on a terminal also passes PackFile a callback that
 * feeds a ProgressLine.
 */
#include "file_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "exception.h"
#include "exit_codes.h"
#include "expand_file.h"
#include "pack_file.h"
#include "row_progress.h"
#include "staged_output.h"

namespace {

// Inputs smaller than this pack too fast for progress to be worth showing.
constexpr std::uintmax_t ProgressFrom = 4u << 20;

// Percent of the input packed, rewritten in place on the terminal.
class ProgressLine {
public:
    ProgressLine(const std::string& inputPath, std::uintmax_t size)
        : inputPath_(inputPath), size_(size) {}
    // Ends the line only if one was printed. On a failure this runs before the catch block, so the
    // message starts on a line of its own.
    ~ProgressLine() {
        if (shown_ >= 0) {
            std::fputc('\n', stderr);
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void operator()(std::size_t packed) {
        // The widened type keeps 100 * packed from overflowing a 32-bit size_t. size_ must not be
        // 0, which ProgressFrom ensures.
        const int percent = static_cast<int>(100 * static_cast<std::uintmax_t>(packed) / size_);
        if (percent != shown_) {
            shown_ = percent;
            std::fprintf(stderr, "\rhzl: packing %s: %3d%%", inputPath_.c_str(), percent);
            std::fflush(stderr);
        }
    }

private:
    // Refers to the caller's string, which must outlive this object.
    const std::string& inputPath_;
    std::uintmax_t size_;
    // -1 differs from every percentage, so 0% is printed too.
    int shown_ = -1;
};

}  // namespace

int PackCommand(const std::string& inputPath, const std::string& outputPath, EncodeEffort effort, int threads) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(inputPath, error);
    // A failed size query only turns progress off; PackFile still runs.
    const bool showProgress = !error && size >= ProgressFrom &&
                              size <= static_cast<std::uintmax_t>(MaxPackSize) && StderrIsTerminal();
    try {
        if (showProgress) {
            ProgressLine progress(inputPath, size);
            PackFile(inputPath, outputPath, [&](std::size_t packed) { progress(packed); }, effort, threads);
        } else {
            PackFile(inputPath, outputPath, {}, effort, threads);
        }
    } catch (const Exception& failure) {
        return Fail(failure);
    }
    return ExitOk;
}

int ExpandCommand(const std::string& inputPath, const std::string& outputPath) {
    try {
        StagedOutput output(outputPath);
        DoExpandFile(inputPath, output.TemporaryPath());
        // Skipped when DoExpandFile throws.
        output.Commit();
    } catch (const Exception& failure) {
        return Fail(failure);
    }
    return ExitOk;
}
