/*
 * Checks the two distance tables at the first and last index of each run of equal code length.
 */
#include "lzh_format.h"

#include <gtest/gtest.h>

namespace {

struct DistCase {
    int index;
    int upper;
    int length;
};

TEST(LzhFormat, DistanceTablesFollowTheirRuns) {
    // A 4-bit code fills 16 of the 256 entries, so 0x20 to 0x4F holds the values 1 to 3.
    const DistCase cases[] = {
        {0x00, 0, 3},  {0x1F, 0, 3},  {0x20, 1, 4},  {0x4F, 3, 4},  {0x50, 4, 5},  {0x8F, 11, 5},
        {0x90, 12, 6}, {0xBF, 23, 6}, {0xC0, 24, 7}, {0xEF, 47, 7}, {0xF0, 48, 8}, {0xFF, 63, 8},
    };
    for (const DistCase& c : cases) {
        EXPECT_EQ(DistHighTable[static_cast<std::size_t>(c.index)], c.upper) << c.index;
        EXPECT_EQ(DistLenTable[static_cast<std::size_t>(c.index)], c.length) << c.index;
    }
}

}  // namespace
