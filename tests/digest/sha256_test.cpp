// SHA-256 against digests computed elsewhere: FIPS 180's examples, and
// pseudo-random messages whose digests came from coreutils' sha256sum and
// Python's hashlib.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sha256.h"

namespace {

// The first size bytes of one fixed stream: the top byte of each step of a
// 64-bit linear congruential generator (Knuth's MMIX constants), from a
// fixed seed, so that the expected digests can be made outside.
std::vector<std::uint8_t> StreamBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (std::uint8_t& byte : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<std::uint8_t>(state >> 56);
    }
    return bytes;
}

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

// Every length from 0 to 300 bytes, so that the padding meets every place
// in a block over several blocks. Expected: in Python, the hashlib SHA-256
// of the 301 digests of the stream's first 0, 1, ..., 300 bytes, in order.
TEST(Sha256, EveryLengthOverTheFirstBlocks) {
    const std::vector<std::uint8_t> bytes = StreamBytes(300);
    Sha256 ofDigests;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const Sha256Digest digest = Sha256Of(bytes.data(), size);
        ofDigests.Add(digest.data(), digest.size());
    }
    EXPECT_EQ(HexText(ofDigests.Finish()), "3dfc35c37fd7888b356e0439d4e48f63f5d587c7110594cb999171af890158cd");
}

// Expected: sha256sum of the same 3 MiB written to a file.
TEST(Sha256, ThreeMebibytesOfTheStream) {
    EXPECT_EQ(Sha256Hex(StreamBytes(3 << 20)), "c866c4bcbce92e59e043793c0a6f7b0652e5307b51d8af023e5018cc0bf19262");
}

// Added in pieces, the bytes give the digest of the whole: each row's piece
// sizes repeat in turn to the end, so that pieces start and end anywhere in
// a block, and whole blocks come both straight from the caller and after a
// partial one.
TEST(Sha256, PiecesGiveTheWholeDigest) {
    const std::vector<std::uint8_t> bytes = StreamBytes(200000);
    const std::string whole = Sha256Hex(bytes);
    const std::vector<std::size_t> splits[] = {
        {1},          {55},      {63},          {64},        {65},           {4096},
        {0, 1, 0, 7}, {3, 64, 61}, {127, 128, 129}, {1, 63, 2, 191}, {5000, 1, 700, 64},
    };
    for (const std::vector<std::size_t>& split : splits) {
        Sha256 sha;
        std::size_t turn = 0;
        for (std::size_t at = 0; at < bytes.size(); ++turn) {
            const std::size_t piece = std::min(split[turn % split.size()], bytes.size() - at);
            sha.Add(bytes.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(HexText(sha.Finish()), whole) << ::testing::PrintToString(split);
    }
}

}  // namespace
