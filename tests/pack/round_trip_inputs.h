#pragma once

#include <vector>

#include "test_files.h"

// One input of the packer's round trips, with the label its failures show.
struct NamedInput {
    const char* label;
    Bytes input;
};

// The inputs that a packed stream must come back from, both through the
// project's decoder and through lhasa: the lengths around the window and
// the I/O blocks, kinds of data, and inputs that once went wrong. Made once.
const std::vector<NamedInput>& RoundTripInputs();
