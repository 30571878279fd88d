#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "whole_file.h"

// Whether stderr is a terminal, where progress is shown.
bool StderrIsTerminal();

// The progress of one row of hzl build, on stderr and only on a terminal,
// once the row has taken more than a second: the row's number of all, the
// step under way with its file, the bytes done of the step's size and the
// percent, rewritten in place; the line is ended when the object goes.
class RowProgress {
public:
    RowProgress(std::size_t row, std::size_t rows);
    ~RowProgress();
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    // Starts a step ("packing Setup.exe") that takes size bytes, and returns
    // what to tell of its bytes done (PackFile takes it as it is); empty
    // when nothing is to be shown.
    BytesDone Step(std::string what, std::uint64_t size);

private:
    void Show(std::uint64_t done);

    std::size_t row_;
    std::size_t rows_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    std::string step_;
    std::uint64_t size_ = 0;
    int shown_ = -1;
    bool lineOpen_ = false;
};
