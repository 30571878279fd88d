#pragma once

#include <cstddef>
#include <vector>

// One step of a parse: a literal (length 1, distance 0) or a match of
// `length` bytes equal to those `distance` positions back.
struct Step {
    int length;
    int distance;
};

// The steps that cover the input from position `start` on, in order.
struct StepBlock {
    std::size_t start = 0;
    std::vector<Step> steps;
};
