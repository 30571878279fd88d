#include "sha256_compress.h"

namespace {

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

}  // namespace

void Sha256CompressPortable(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint32_t w[16];
    // Eight rounds bring the words back to their places.
    const auto eightRounds = [&](std::size_t t, auto wordOf) {
        Round(a, b, c, d, e, f, g, h, Sha256RoundConstants[t] + wordOf(t));
        Round(h, a, b, c, d, e, f, g, Sha256RoundConstants[t + 1] + wordOf(t + 1));
        Round(g, h, a, b, c, d, e, f, Sha256RoundConstants[t + 2] + wordOf(t + 2));
        Round(f, g, h, a, b, c, d, e, Sha256RoundConstants[t + 3] + wordOf(t + 3));
        Round(e, f, g, h, a, b, c, d, Sha256RoundConstants[t + 4] + wordOf(t + 4));
        Round(d, e, f, g, h, a, b, c, Sha256RoundConstants[t + 5] + wordOf(t + 5));
        Round(c, d, e, f, g, h, a, b, Sha256RoundConstants[t + 6] + wordOf(t + 6));
        Round(b, c, d, e, f, g, h, a, Sha256RoundConstants[t + 7] + wordOf(t + 7));
    };
    for (const std::uint8_t* block = blocks; count != 0; --count, block += 64) {
        for (std::size_t t = 0; t < 16; t += 8) {
            eightRounds(t, [&](std::size_t i) { return w[i] = ReadBigEndian32(block + 4 * i); });
        }
        for (std::size_t t = 16; t < 64; t += 8) {
            eightRounds(t, [&](std::size_t i) { return NextWord(w, i); });
        }
        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
        f = state[5] += f;
        g = state[6] += g;
        h = state[7] += h;
    }
}
