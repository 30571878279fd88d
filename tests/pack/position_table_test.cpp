// Heads forget what earlier runs entered without being cleared (its entries
// read as out of reach), also when their storage is kept from one table to
// the next and when the base that does it would overflow; and an encoder
// that runs on kept tables writes the streams of fresh ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "encode_bytes.h"
#include "position_table.h"
#include "sample_data.h"

namespace {

TEST(PositionHeads, ForgetEveryEarlierRun) {
    constexpr std::size_t Huge = std::numeric_limits<std::uint32_t>::max() / 3;
    constexpr std::size_t Reach = 100;
    const struct {
        const char* label;
        std::size_t start;
        std::size_t end;
    } runs[] = {
        {"a first run", 0, 10},
        {"a run over the same positions", 0, 10},
        {"a run of earlier positions", 2, 8},
        {"a run of later positions", 200, 210},
        {"a long run", 5, Huge},
        {"another long run", 0, Huge},
        {"a run that would overflow the base", 0, Huge},
        {"a run after the clearing", 20, 40},
    };
    for (int table = 0; table < 2; ++table) {
        // The second table gets the first one's storage.
        PositionHeads heads(4, Reach);
        for (const auto& run : runs) {
            SCOPED_TRACE(run.label);
            heads.Start(run.start, run.end);
            for (std::uint32_t hash = 0; hash < 16; ++hash) {
                // As far back as a search of the run looks from its start,
                // or wrapped around.
                ASSERT_GT(run.start - std::size_t{heads.Newest(hash)}, Reach) << "hash " << hash;
            }
            heads.Enter(3, run.start);
            heads.Enter(3, run.start + 1);
            heads.Enter(7, run.end - 1);
            EXPECT_EQ(heads.Newest(3), run.start + 1);
            EXPECT_EQ(heads.Newest(7), run.end - 1);
            EXPECT_GT(run.start - std::size_t{heads.Newest(4)}, Reach);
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
