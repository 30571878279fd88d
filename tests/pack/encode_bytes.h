#pragma once

#include <cstdint>
#include <vector>

// The bit stream that the encoder writes for data, whole in memory.
std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data);
