#pragma once

#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "CommonLength loads words little-endian");

// How many of the first `limit` bytes at `a` and `b` agree, from `known`
// on (the bytes before it are known to agree). Compares eight bytes at a
// time while at least eight remain; in the first pair of words that differ,
// the lowest set bit of their XOR lies in the first differing byte, as the
// words are loaded little-endian on the machines the packer runs on.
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
