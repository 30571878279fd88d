// An interrupted pack, staged as hzl pack stages it, leaves neither the
// output nor its temporary file.
#include <gtest/gtest.h>

#include <csignal>

#include "pack_file.h"
#include "sample_data.h"
#include "staged_output.h"
#include "test_files.h"

namespace {

TEST(PackFileDeathTest, InterruptLeavesNoFileBehind) {
    TempFolder folder;
    const std::string in = folder.File("in");
    const std::string out = folder.File("out");
    WriteBytes(in, Text(1 << 20));
    const auto pack = [&](const std::string& temporaryPath) {
        PackFile(in, temporaryPath, [](std::size_t) { std::raise(SIGINT); });
    };
    EXPECT_EXIT(WriteStaged(out, pack), testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"in"});
}

}  // namespace
