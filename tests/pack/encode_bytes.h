#pragma once

#include <cstdint>
#include <vector>

#include "lzh_encoder.h"

// Gives the bytes of `data`, which must outlive it, in order.
ByteInput ReadFrom(const std::vector<std::uint8_t>& data);

// The bit stream that the encoder writes for data, whole in memory.
std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data, EncodeEffort effort = EncodeEffort::Best,
                                 int threads = 0);

// Both efforts, with their names, for tables of cases run with each.
struct NamedEffort {
    const char* name;
    EncodeEffort effort;
};
extern const NamedEffort Efforts[2];
