/*
 * Packs one file into another, with options for effort and threads. The command reads the leading
 * options, takes what remains as the two operands and hands over to Pack, which packs to the
 * temporary path that WriteOutput supplies and shows a percentage for large inputs on a terminal.
 */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "commands.h"
#include "pack_file.h"
#include "row_progress.h"
#include "whole_file.h"

namespace {

// Inputs smaller than this pack too fast for progress to be worth showing.
constexpr std::uintmax_t ProgressFrom = 4u << 20;

// Percent of the input packed, rewritten in place on the terminal.
class ProgressLine {
public:
    ProgressLine(const std::string& inputPath, std::uintmax_t size)
        : inputPath_(inputPath), size_(size) {}
    ~ProgressLine() {
        // Ends the line only if one was begun; this also runs when packing throws, so that a later
        // message starts on its own line.
        if (shown_ >= 0) {
            std::fputc('\n', stderr);
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void operator()(std::size_t packed) {
        // Multiplies before dividing, as the quotient alone would be 0 until the end: 1048576 of
        // 4194304 bytes gives 25. The size is never 0 here, since Pack makes this object only from
        // ProgressFrom on.
        const int percent = static_cast<int>(100 * static_cast<std::uintmax_t>(packed) / size_);
        if (percent != shown_) {
            shown_ = percent;
            std::fprintf(stderr, "\rhzl: packing %s: %3d%%", inputPath_.c_str(), percent);
            std::fflush(stderr);
        }
    }

private:
    // Held by reference, so the path must outlive this object.
    const std::string& inputPath_;
    std::uintmax_t size_;
    int shown_ = -1;
};

// A thread count: a whole number from 1 on, all digits.
bool ParseThreads(const std::string& text, int& threads) {
    long value = 0;
    for (const char digit : text) {
        // The bound is tested before the next digit is added, which keeps value within int:
        // 1000000 may still grow to 10000009, while 10000010 is refused at its last digit.
        if (digit < '0' || digit > '9' || value > 1000000) {
            return false;
        }
        value = value * 10 + (digit - '0');
    }
    threads = static_cast<int>(value);
    return !text.empty() && value >= 1;
}

void Pack(const std::string& inputPath, const std::string& outputPath, EncodeEffort effort, int threads) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(inputPath, error);
    const bool showProgress = !error && size >= ProgressFrom &&
                              size <= static_cast<std::uintmax_t>(MaxPackSize) && StderrIsTerminal();
    WriteOutput(outputPath, [&](const std::string& temporaryPath) {
        const OutputPath output(temporaryPath, outputPath);
        if (showProgress) {
            ProgressLine progress(inputPath, size);
            PackFile(inputPath, output, [&](std::size_t packed) { progress(packed); }, effort, threads);
        } else {
            PackFile(inputPath, output, {}, effort, threads);
        }
    });
}

}  // namespace

// The options are read here and nowhere else; the command's help names them.
void PackCommand(const Arguments& arguments) {
    EncodeEffort effort = EncodeEffort::Best;
    int threads = 0;
    std::size_t next = 0;
    // Options end at the first argument without a leading "--", so they must come before the
    // operands.
    for (; next < arguments.size() && arguments[next].path.rfind("--", 0) == 0; ++next) {
        const std::string& option = arguments[next].path;
        if (option == "--fast") {
            effort = EncodeEffort::Fast;
        } else if (option == "--threads") {
            if (next + 1 >= arguments.size()) {
                throw UsageError{"--threads needs a value"};
            }
            // The increment steps onto the value, so the message below quotes the value and not
            // the option.
            if (!ParseThreads(arguments[++next].path, threads)) {
                throw UsageError{"--threads takes a whole number from 1 on, not \"" + arguments[next].path + "\""};
            }
        } else {
            throw UsageError{"unknown option " + option};
        }
    }
    const Arguments operands(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    RequireOperands(operands, 2, 2);
    Pack(operands[0].path, operands[1].path, effort, threads);
}
