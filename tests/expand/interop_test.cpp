// Streams written by a third-party -lh1- encoder expand byte for byte, from
// a file and from memory, to the size and CRC-32 that the fixtures' table of
// expansions gives for each (its README says how each was made).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expand_file.h"
#include "test_files.h"

namespace {

struct Fixture {
    std::string name;
    std::size_t expandedSize;
    std::uint32_t crc32;
};

// The fixtures' table of expansions, "file|expanded size|CRC-32" a line;
// lines beginning with '#' are comments.
std::vector<Fixture> ReadExpansions(const std::string& path) {
    std::ifstream table(path);
    std::vector<Fixture> fixtures;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, size, crc;
        std::getline(fields, name, '|');
        std::getline(fields, size, '|');
        std::getline(fields, crc);
        fixtures.push_back({name, static_cast<std::size_t>(std::stoull(size)),
                            static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16))});
    }
    return fixtures;
}

TEST(Interop, ThirdPartyStreamsExpandExactly) {
    const std::vector<Fixture> fixtures = ReadExpansions(FixturePath("expansions.txt"));
    ASSERT_FALSE(fixtures.empty()) << FixturePath("expansions.txt");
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
        EXPECT_EQ(ExpandBytes(input.data(), input.size(), f.name), expanded);
    }
}

}  // namespace
