#pragma once

#include <cstdio>

#include "exception.h"

// hzl's exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;  // the message is on stderr
constexpr int ExitUsage = 2;

// Prints the failure's message on stderr; returns ExitFailure.
inline int Fail(const Exception& failure) {
    std::fprintf(stderr, "hzl: %s\n", failure.Message().c_str());
    return ExitFailure;
}
