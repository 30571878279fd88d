// Heads forget what earlier runs entered without being cleared, also when
// their storage is kept from one table to the next and when the base that
// does it would overflow; and an encoder that runs on kept tables writes
// the streams of fresh ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "encode_bytes.h"
#include "position_table.h"
#include "sample_data.h"

namespace {

TEST(PositionHeads, ForgetEveryEarlierRun) {
    constexpr std::size_t Huge = std::numeric_limits<std::uint32_t>::max() / 3;
    const struct {
        const char* label;
        std::size_t start;
        std::size_t end;
    } runs[] = {
        {"a first run", 0, 100},
        {"a run over the same positions", 0, 100},
        {"a run of earlier positions", 10, 50},
        {"a long run", 5, Huge},
        {"another long run", 0, Huge},
        {"a run that would overflow the base", 0, Huge},
        {"a run after the clearing", 20, 40},
    };
    for (int table = 0; table < 2; ++table) {
        // The second table gets the first one's storage.
        PositionHeads heads(4);
        for (const auto& run : runs) {
            SCOPED_TRACE(run.label);
            heads.Start(run.start, run.end);
            for (std::uint32_t hash = 0; hash < 16; ++hash) {
                ASSERT_EQ(heads.Newest(hash), NoPosition) << "hash " << hash;
            }
            heads.Enter(3, run.start);
            heads.Enter(3, run.start + 1);
            heads.Enter(7, run.end - 1);
            EXPECT_EQ(heads.Newest(3), run.start + 1);
            EXPECT_EQ(heads.Newest(7), run.end - 1);
            EXPECT_EQ(heads.Newest(4), NoPosition);
        }
    }
}

TEST(LzhEncode, StreamsDoNotDependOnEarlierInputs) {
    const std::vector<std::uint8_t> text = Text(70000);
    const std::vector<std::uint8_t> runs = Runs(5000);
    for (const NamedEffort& e : Efforts) {
        SCOPED_TRACE(e.name);
        const std::vector<std::uint8_t> first = Encode(text, e.effort);
        Encode(runs, e.effort);
        Encode(Noise(200), e.effort);
        EXPECT_EQ(Encode(text, e.effort), first);
    }
}

}  // namespace
