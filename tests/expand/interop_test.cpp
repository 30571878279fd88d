// Streams written by a third-party -lh1- encoder expand byte for byte; the
// fixtures' README says how each was made.
#include <gtest/gtest.h>

#include "expand_file.h"
#include "test_files.h"

namespace {

struct Fixture {
    const char* name;
    std::size_t expandedSize;
    std::uint32_t crc32;
};

TEST(Interop, ThirdPartyStreamsExpandExactly) {
    const Fixture fixtures[] = {
        {"empty.ex_", 0, 0x00000000},
        {"one.ex_", 1, 0xd3d99e8b},
        {"words4095.ex_", 4095, 0x646d7d91},
        {"words4096.ex_", 4096, 0x95d84a00},
        {"words4097.ex_", 4097, 0x4564a2e1},
        {"words32768.ex_", 32768, 0x7115b665},
        {"words32769.ex_", 32769, 0x48864340},
        {"noise40000.ex_", 40000, 0x01e06199},
        {"runs100000.ex_", 100000, 0xcfa6a068},
        {"report_setup32.ex_", 15360, 0x206d34e9},
        {"report_setup64.ex_", 15872, 0x841fc241},
        {"msvcp70.ex_", 3396899, 0x45eb51ea},
    };
    TempFolder folder;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const std::string out = folder.File(f.name);
        const Bytes input = ReadBytes(FixturePath(f.name));
        ASSERT_FALSE(input.empty());
        EXPECT_EQ(ExpandFile(FixturePath(f.name), out), 1);
        const Bytes expanded = ReadBytes(out);
        EXPECT_EQ(expanded.size(), f.expandedSize);
        EXPECT_EQ(Crc32(expanded), f.crc32);
        EXPECT_EQ(ReadBytes(FixturePath(f.name)), input);
    }
}

}  // namespace
