/*
 * Shows the progress of a row as one line on stderr that is rewritten in place. Step sets the
 * current step and returns a callback that leads to Show, which prints only when the percent
 * changes.
 */
#include "row_progress.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

RowProgress::RowProgress(std::size_t row, std::size_t rows)
    : row_(row), rows_(rows), terminal_(StderrIsTerminal()), start_(std::chrono::steady_clock::now()) {}

RowProgress::~RowProgress() {
    if (lineOpen_) {
        std::fputc('\n', stderr);
    }
}

BytesDone RowProgress::Step(std::string what, std::uint64_t size) {
    step_ = std::move(what);
    size_ = size;
    // Makes the new step print even if its first percent equals the last one shown.
    shown_ = -1;
    // Refusing size 0 also keeps Show from dividing by zero.
    if (!terminal_ || size == 0) {
        return {};
    }
    // The callback holds this object's address and must not be called after it is gone.
    return [this](std::size_t done) { Show(done); };
}

void RowProgress::Show(std::uint64_t done) {
    // Once a line is open the time no longer counts, so later steps show at once.
    if (!lineOpen_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) {
        return;
    }
    const int percent = static_cast<int>(100 * std::min(done, size_) / size_);
    if (percent == shown_) {
        return;
    }
    shown_ = percent;
    lineOpen_ = true;
    const std::string text = "row " + std::to_string(row_) + " of " + std::to_string(rows_) + ", " + step_ + ": " +
                             std::to_string(done) + " of " + std::to_string(size_) + " bytes";
    // Padded, so that a shorter line leaves nothing of a longer one.
    std::fprintf(stderr, "\rhzl: %-70s %3d%%", text.c_str(), percent);
    std::fflush(stderr);
}
