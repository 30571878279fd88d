// hzl's own pieces for launchers: the digests it lists and writes, and the
// names that unpack writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload_digest_format.h"
#include "payload_file_name.h"
#include "sha256.h"

namespace {

TEST(PayloadDigest, ReadsWhatItWrites) {
    const std::string text = "Liesmich";
    // The second row has no content, so its digest is that of empty input, a well-known constant
    // that can be checked without trusting the hash code under test.
    const std::vector<PayloadDigestRow> rows = {DigestRowOf("TEST1", text.data(), 8), DigestRowOf("TEST2", "", 0)};
    const std::vector<std::uint8_t> bytes = WritePayloadDigest(rows);
    // The format has a fixed header and rows of one size, with nothing between or after them.
    ASSERT_EQ(bytes.size(), PayloadDigestHeaderSize + 2 * PayloadDigestRowSize);
    std::vector<PayloadDigestRow> read;
    ASSERT_TRUE(ReadPayloadDigest(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "TEST1");
    EXPECT_EQ(read[0].size, 8u);
    EXPECT_EQ(HexText(read[1].sha256), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Names match without regard to case but over their whole length: Test1 matches TEST1, and
    // Test11 does not although it begins the same way.
    EXPECT_TRUE(SameResourceName(read[0].name, "Test1"));
    EXPECT_FALSE(SameResourceName(read[0].name, "Test11"));
}

TEST(PayloadDigest, RefusesWhatIsNotExactlyADigest) {
    // Each change below gets its own copy of this digest, so the cases do not build on one
    // another. The row count lies at offset 4 with its low byte first: setting byte 4 to 2 claims
    // two rows, and setting byte 7 to 0x80 claims 0x80000001.
    const std::vector<std::uint8_t> good = WritePayloadDigest({DigestRowOf("TEST1", "x", 1)});
    // label, the change to a good digest of one row
    const std::pair<const char*, std::vector<std::uint8_t> (*)(std::vector<std::uint8_t>)> cases[] = {
        {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>(); }},
        {"header only", [](std::vector<std::uint8_t> b) { b.resize(PayloadDigestHeaderSize); return b; }},
        {"another signature", [](std::vector<std::uint8_t> b) { b[3] = 'X'; return b; }},
        {"a row more counted", [](std::vector<std::uint8_t> b) { b[4] = 2; return b; }},
        {"a byte after the rows", [](std::vector<std::uint8_t> b) { b.push_back(0); return b; }},
        {"a row cut short", [](std::vector<std::uint8_t> b) { b.pop_back(); return b; }},
        {"an empty name", [](std::vector<std::uint8_t> b) { b[PayloadDigestHeaderSize] = 0; return b; }},
        {"a name not ended", [](std::vector<std::uint8_t> b) { b[PayloadDigestHeaderSize + 15] = 'A'; return b; }},
        {"text after the name", [](std::vector<std::uint8_t> b) { b[PayloadDigestHeaderSize + 8] = 'A'; return b; }},
        {"a name beyond ASCII", [](std::vector<std::uint8_t> b) { b[PayloadDigestHeaderSize] = 0xC4; return b; }},
        {"a count beyond the size", [](std::vector<std::uint8_t> b) { b[7] = 0x80; return b; }},
    };
    for (const auto& [label, change] : cases) {
        const std::vector<std::uint8_t> bytes = change(good);
        // The output starts with a row of its own, so the checks after the call show that a
        // refused digest leaves the caller's rows untouched, neither cleared nor partly filled.
        std::vector<PayloadDigestRow> rows = {DigestRowOf("KEPT", "", 0)};
        EXPECT_FALSE(ReadPayloadDigest(bytes.data(), bytes.size(), rows)) << label;
        ASSERT_EQ(rows.size(), 1u) << label;
        EXPECT_EQ(rows[0].name, "KEPT") << label;
    }
}

TEST(PayloadFileName, OnlyPlainNamesStayInTheFolder) {
    // Dots at the front are fine as long as the name is not exactly one or two dots.
    for (const char* name : {"Setup.ex_", "Liesmich.txt", "a b.c", "..x"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
    // Both slashes count as separators, and a colon is refused because C:x names a file on another
    // drive. The tab and the question mark cannot stand in a Windows file name.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/etc/passwd", "a\tb", "x?"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
}

}  // namespace
