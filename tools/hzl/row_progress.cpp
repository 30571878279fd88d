#include "row_progress.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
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

RowProgress::RowProgress(std::size_t row, std::size_t rows, std::string name, const std::string& path)
    : row_(row), rows_(rows), name_(std::move(name)), terminal_(StderrIsTerminal()),
      start_(std::chrono::steady_clock::now()) {
    std::error_code error;
    size_ = std::filesystem::file_size(path, error);
    if (error || size_ == 0) {
        terminal_ = false;
    }
}

RowProgress::~RowProgress() {
    if (shown_ >= 0) {
        std::fputc('\n', stderr);
    }
}

EncodeProgress RowProgress::Callback() {
    if (!terminal_) {
        return {};
    }
    return [this](std::size_t done) { Show(done); };
}

void RowProgress::Show(std::size_t done) {
    if (shown_ < 0 && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) {
        return;
    }
    const int percent = static_cast<int>(100 * static_cast<std::uint64_t>(done) / size_);
    if (percent == shown_) {
        return;
    }
    shown_ = percent;
    const std::string text = "row " + std::to_string(row_) + " of " + std::to_string(rows_) + ", packing " + name_ +
                             ": " + std::to_string(done) + " of " + std::to_string(size_) + " bytes";
    std::fprintf(stderr, "\rhzl: %s, %3d%%", text.c_str(), percent);
    std::fflush(stderr);
}
