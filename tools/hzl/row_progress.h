#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "lzh_encoder.h"

// Whether stderr is a terminal, where progress is shown.
bool StderrIsTerminal();

// The progress of packing one row of hzl build, on stderr and only on a
// terminal, once the row has taken more than a second: the row's number of
// all, its file, the bytes done of its size and the percent, rewritten in
// place; the line is ended when the object goes.
class RowProgress {
public:
    RowProgress(std::size_t row, std::size_t rows, std::string name, const std::string& path);
    ~RowProgress();
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    // What to give PackFile; empty when nothing is to be shown.
    EncodeProgress Callback();

private:
    void Show(std::size_t done);

    std::size_t row_;
    std::size_t rows_;
    std::string name_;
    std::uint64_t size_ = 0;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    int shown_ = -1;
};
