// SHA-256 against digests computed elsewhere: FIPS 180's examples, and
// pseudo-random messages whose digests came from coreutils' sha256sum and
// Python's hashlib. Sha256 runs on the compress chosen for this processor;
// each compress is also held to the same digests alone, and the one with the
// SHA extensions to the portable one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sha256.h"
#include "sha256_compress.h"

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

// FIPS 180's examples: message and digest.
const std::pair<std::string, const char*> FipsExamples[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// Every length from 0 to 300 bytes, so that the padding meets every place
// in a block over several blocks. Expected: in Python, the hashlib SHA-256
// of the 301 digests of the stream's first 0, 1, ..., 300 bytes, in order.
constexpr std::size_t LongestOfEveryLength = 300;
constexpr char EveryLengthDigest[] = "3dfc35c37fd7888b356e0439d4e48f63f5d587c7110594cb999171af890158cd";

// Expected: sha256sum of the stream's first 3 MiB written to a file.
constexpr std::size_t StreamSize = 3 << 20;
constexpr char StreamDigest[] = "c866c4bcbce92e59e043793c0a6f7b0652e5307b51d8af023e5018cc0bf19262";

constexpr Sha256State InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The digest by one compress alone: the message padded as FIPS 180-4
// section 5.1.1 says, all of its blocks given in one call.
Sha256Digest DigestBy(Sha256Compress* compress, const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::uint8_t> padded(bytes, bytes + size);
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) {
        padded.push_back(0);
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        padded.push_back(static_cast<std::uint8_t>(std::uint64_t{size} * 8 >> shift));
    }
    Sha256State state = InitialState;
    compress(state, padded.data(), padded.size() / 64);
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

TEST(Sha256, KnownDigests) {
    for (const auto& [text, digest] : FipsExamples) {
        EXPECT_EQ(Sha256Hex(std::vector<std::uint8_t>(text.begin(), text.end())), digest) << text.size();
    }
}

TEST(Sha256, EveryLengthOverTheFirstBlocks) {
    const std::vector<std::uint8_t> bytes = StreamBytes(LongestOfEveryLength);
    Sha256 ofDigests;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const Sha256Digest digest = Sha256Of(bytes.data(), size);
        ofDigests.Add(digest.data(), digest.size());
    }
    EXPECT_EQ(HexText(ofDigests.Finish()), EveryLengthDigest);
}

TEST(Sha256, ThreeMebibytesOfTheStream) {
    EXPECT_EQ(Sha256Hex(StreamBytes(StreamSize)), StreamDigest);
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

// Each compress on its own, where this build and processor have it.
class Sha256CompressTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        compress_ = std::string(GetParam()) == "Portable" ? Sha256CompressPortable : Sha256ShaExtensionsCompress();
        if (compress_ == nullptr) {
            GTEST_SKIP() << "no SHA extensions here: this build is not one of gcc or clang for x86, or the "
                            "processor lacks SHA, SSSE3 or SSE4.1";
        }
    }
    Sha256Compress* compress_ = nullptr;
};

TEST_P(Sha256CompressTest, KnownDigests) {
    for (const auto& [text, digest] : FipsExamples) {
        EXPECT_EQ(HexText(DigestBy(compress_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
                  digest)
            << text.size();
    }
}

TEST_P(Sha256CompressTest, EveryLengthOverTheFirstBlocks) {
    const std::vector<std::uint8_t> bytes = StreamBytes(LongestOfEveryLength);
    std::vector<std::uint8_t> digests;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const Sha256Digest digest = DigestBy(compress_, bytes.data(), size);
        digests.insert(digests.end(), digest.begin(), digest.end());
    }
    EXPECT_EQ(HexText(DigestBy(compress_, digests.data(), digests.size())), EveryLengthDigest);
}

TEST_P(Sha256CompressTest, ThreeMebibytesOfTheStream) {
    const std::vector<std::uint8_t> bytes = StreamBytes(StreamSize);
    EXPECT_EQ(HexText(DigestBy(compress_, bytes.data(), bytes.size())), StreamDigest);
}

INSTANTIATE_TEST_SUITE_P(Each, Sha256CompressTest, ::testing::Values("Portable", "ShaExtensions"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });

// From states of every kind, not just those a message reaches, on blocks at
// every alignment, one call or one call per block: the SHA extensions give
// what the portable compress gives.
TEST(Sha256ShaExtensions, AgreeWithThePortableCompress) {
    Sha256Compress* const extensions = Sha256ShaExtensionsCompress();
    if (extensions == nullptr) {
        GTEST_SKIP() << "no SHA extensions here: this build is not one of gcc or clang for x86, or the "
                        "processor lacks SHA, SSSE3 or SSE4.1";
    }
    const std::vector<std::uint8_t> bytes = StreamBytes(15 + 64 * 9);
    std::uint64_t seed = 1;
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t count = 1; count <= 9; ++count) {
            Sha256State start{};
            for (std::uint32_t& word : start) {
                seed = seed * 6364136223846793005u + 1442695040888963407u;
                word = static_cast<std::uint32_t>(seed >> 32);
            }
            Sha256State portable = start;
            Sha256CompressPortable(portable, bytes.data() + offset, count);
            Sha256State whole = start;
            extensions(whole, bytes.data() + offset, count);
            Sha256State oneByOne = start;
            for (std::size_t block = 0; block < count; ++block) {
                extensions(oneByOne, bytes.data() + offset + 64 * block, 1);
            }
            EXPECT_EQ(whole, portable) << "offset " << offset << ", " << count << " blocks";
            EXPECT_EQ(oneByOne, portable) << "offset " << offset << ", " << count << " blocks";
        }
    }
}

}  // namespace
