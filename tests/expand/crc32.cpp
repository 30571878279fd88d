/*
 * Computes a CRC-32 four bytes at a time from tables built at compile time, then takes the last
 * zero to three bytes singly through Tables[0].
 */
#include "crc32.h"

#include <array>

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320;

// Four tables, so that four bytes are folded in per step: Tables[k][b] is
// the remainder of the byte b followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeTables() {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t remainder = b;
        for (int bit = 0; bit < 8; ++bit) remainder = (remainder >> 1) ^ ((remainder & 1) != 0 ? Polynomial : 0);
        tables[0][b] = remainder;
    }
    for (std::size_t k = 1; k < 4; ++k) {
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t previous = tables[k - 1][b];
            tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr auto Tables = MakeTables();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    // Undoes the inversion of the previous return value so that pieces chain; Crc32Start becomes
    // all ones, and a count of 0 returns crc unchanged.
    std::uint32_t c = ~crc;
    for (; count >= 4; count -= 4, bytes += 4) {
        c ^= static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        // The low byte came first and has three more after it, hence Tables[3]; the last byte has
        // none, hence Tables[0].
        c = Tables[3][c & 0xFF] ^ Tables[2][(c >> 8) & 0xFF] ^ Tables[1][(c >> 16) & 0xFF] ^ Tables[0][c >> 24];
    }
    for (; count > 0; --count, ++bytes) c = (c >> 8) ^ Tables[0][(c ^ *bytes) & 0xFF];
    return ~c;
}
