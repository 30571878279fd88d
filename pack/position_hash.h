#pragma once

#include <cstdint>

// Marks a table entry or link that holds no position.
constexpr std::uint32_t NoPosition = 0xFFFFFFFFu;

// The top `bits` bits of `key` times a constant whose bits are well mixed
// (Knuth's multiplicative hashing): a table index for the first bytes at a
// position.
constexpr std::uint32_t PositionHash(std::uint32_t key, int bits) { return (key * 2654435761u) >> (32 - bits); }
