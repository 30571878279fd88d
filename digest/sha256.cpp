#include "sha256.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotate(std::uint32_t value, int bits) {
    return value >> bits | value << (32 - bits);
}

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The message word of round t from the ring of the last sixteen, in place of
// W[t - 16]: FIPS 180-4's sigma0 of W[t - 15] and sigma1 of W[t - 2] with
// W[t - 7].
inline std::uint32_t NextWord(std::uint32_t (&w)[16], std::size_t t) {
    const std::uint32_t w15 = w[(t - 15) & 15];
    const std::uint32_t w2 = w[(t - 2) & 15];
    const std::uint32_t sigma0 = Rotate(w15, 7) ^ Rotate(w15, 18) ^ w15 >> 3;
    const std::uint32_t sigma1 = Rotate(w2, 17) ^ Rotate(w2, 19) ^ w2 >> 10;
    return w[t & 15] += sigma1 + w[(t - 7) & 15] + sigma0;
}

// One round, the constant and message word already added together. Instead
// of moving all eight words along, the caller names them in turn, so that
// only d and h change: d becomes the next e, h the next a. Declared inline,
// since gcc -O2 would otherwise call it and keep the words in memory.
inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e, std::uint32_t f,
                  std::uint32_t g, std::uint32_t& h, std::uint32_t constantAndWord) {
    const std::uint32_t sum1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
    const std::uint32_t choice = g ^ (e & (f ^ g));
    const std::uint32_t t1 = h + sum1 + choice + constantAndWord;
    const std::uint32_t sum0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
    const std::uint32_t majority = (a & b) | (c & (a | b));
    d += t1;
    h = t1 + sum0 + majority;
}

// One 64-byte block into the state.
void Compress(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint32_t w[16];
    // Eight rounds bring the words back to their places.
    const auto eightRounds = [&](std::size_t t, auto wordOf) {
        Round(a, b, c, d, e, f, g, h, RoundConstants[t] + wordOf(t));
        Round(h, a, b, c, d, e, f, g, RoundConstants[t + 1] + wordOf(t + 1));
        Round(g, h, a, b, c, d, e, f, RoundConstants[t + 2] + wordOf(t + 2));
        Round(f, g, h, a, b, c, d, e, RoundConstants[t + 3] + wordOf(t + 3));
        Round(e, f, g, h, a, b, c, d, RoundConstants[t + 4] + wordOf(t + 4));
        Round(d, e, f, g, h, a, b, c, RoundConstants[t + 5] + wordOf(t + 5));
        Round(c, d, e, f, g, h, a, b, RoundConstants[t + 6] + wordOf(t + 6));
        Round(b, c, d, e, f, g, h, a, RoundConstants[t + 7] + wordOf(t + 7));
    };
    for (std::size_t t = 0; t < 16; t += 8) {
        eightRounds(t, [&](std::size_t i) { return w[i] = ReadBigEndian32(block + 4 * i); });
    }
    for (std::size_t t = 16; t < 64; t += 8) {
        eightRounds(t, [&](std::size_t i) { return NextWord(w, i); });
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Add(const void* bytes, std::size_t size) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    length_ += size;
    if (filled_ != 0) {
        const std::size_t taken = std::min(size, block_.size() - filled_);
        std::copy(next, next + taken, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += taken;
        next += taken;
        size -= taken;
        if (filled_ < block_.size()) {
            return;
        }
        Compress(state_, block_.data());
        filled_ = 0;
    }
    for (; size >= 64; next += 64, size -= 64) {
        Compress(state_, next);
    }
    std::copy(next, next + size, block_.begin());
    filled_ = size;
}

Sha256Digest Sha256::Finish() {
    // The tail, a one bit, zeros, and the length in bits, big-endian.
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80;
    Add(&one, 1);
    const std::uint8_t zero = 0;
    while (filled_ != 56) {
        Add(&zero, 1);
    }
    std::uint8_t length[8];
    for (std::size_t i = 0; i < 8; ++i) {
        length[7 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    Add(length, sizeof length);
    Sha256Digest digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            digest[4 * i + b] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * b));
        }
    }
    return digest;
}

Sha256Digest Sha256Of(const void* bytes, std::size_t size) {
    Sha256 sha;
    sha.Add(bytes, size);
    return sha.Finish();
}

std::string HexText(const Sha256Digest& digest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : digest) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
    }
    return hex;
}

std::string Sha256Hex(const std::vector<std::uint8_t>& bytes) {
    return HexText(Sha256Of(bytes.data(), bytes.size()));
}
