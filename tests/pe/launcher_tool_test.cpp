// hzl's own pieces for launchers: the digest it lists and the names that
// unpack writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload_file_name.h"
#include "sha256.h"

namespace {

TEST(Sha256, KnownDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(Sha256Hex(std::vector<std::uint8_t>(text.begin(), text.end())), digest) << text.size();
    }
}

TEST(PayloadFileName, OnlyPlainNamesStayInTheFolder) {
    for (const char* name : {"Setup.ex_", "Liesmich.txt", "a b.c", "..x"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/etc/passwd", "a\tb", "x?"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
}

}  // namespace
