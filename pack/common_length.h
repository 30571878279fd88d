#pragma once

#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "CommonLength loads words little-endian");

// How many of the first `limit` bytes at `a` and `b` agree, the first
// `known` of them known to. Compares eight bytes at a time while eight
// remain: loaded little-endian, the lowest set bit of two differing words'
// XOR lies in their first differing byte.
inline int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int known, int limit) {
    int length = known;
    while (length + 8 <= limit) {
        std::uint64_t wordA;
        std::uint64_t wordB;
        std::memcpy(&wordA, a + length, sizeof wordA);
        std::memcpy(&wordB, b + length, sizeof wordB);
        if (wordA != wordB) {
            return length + __builtin_ctzll(wordA ^ wordB) / 8;
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) {
        ++length;
    }
    return length;
}
