#include "lzh_format.h"

#include <cstddef>

namespace {

// How many values of the upper 6 distance bits have a prefix code of each
// length 3..8; the values take their codes in ascending order.
constexpr std::array<int, 6> DistValuesPerLength = {1, 3, 8, 12, 24, 16};
constexpr int ShortestDistCode = 3;

struct DistTables {
    std::array<std::uint8_t, 256> high{};
    std::array<std::uint8_t, 256> length{};
};

// Each value v owns 2^(8 - L) consecutive entries, L being its code length,
// so that indexing by the next 8 stream bits finds v whatever follows its code.
constexpr DistTables BuildDistTables() {
    DistTables tables;
    int entry = 0;
    int value = 0;
    for (int l = 0; l < static_cast<int>(DistValuesPerLength.size()); ++l) {
        const int codeLength = ShortestDistCode + l;
        for (int n = 0; n < DistValuesPerLength[static_cast<std::size_t>(l)]; ++n, ++value) {
            for (int run = 0; run < (1 << (8 - codeLength)); ++run, ++entry) {
                tables.high[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(value);
                tables.length[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(codeLength);
            }
        }
    }
    return tables;
}

constexpr DistTables Dist = BuildDistTables();
static_assert(Dist.high[0x1F] == 0 && Dist.high[0x20] == 1 && Dist.high[0x50] == 4 &&
              Dist.high[0x90] == 12 && Dist.high[0xC0] == 24 && Dist.high[0xF0] == 48 &&
              Dist.high[0xFF] == 63 && Dist.length[0xFF] == 8);

}  // namespace

const std::array<std::uint8_t, 256> DistHighTable = Dist.high;
const std::array<std::uint8_t, 256> DistLenTable = Dist.length;
