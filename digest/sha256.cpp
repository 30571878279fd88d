/*
 * Computes SHA-256 over bytes that arrive in pieces of any size. Add keeps an incomplete block in
 * block_ and passes complete ones to the compress chosen for the processor, which updates state_.
 * Finish sends the padding through Add as well, so it changes the object and must come last.
 */
#include "sha256.h"

#include <algorithm>
#include <cstddef>

#include "sha256_compress.h"

Sha256Compress* Sha256ChosenCompress() {
    // The static's initializer runs once, on the first call, so the processor is queried only
    // then.
    static Sha256Compress* const chosen = [] {
        Sha256Compress* const withExtensions = Sha256ShaExtensionsCompress();
        return withExtensions != nullptr ? withExtensions : Sha256CompressPortable;
    }();
    return chosen;
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Add(const void* bytes, std::size_t size) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    length_ += size;
    Sha256Compress* const compress = Sha256ChosenCompress();
    if (filled_ != 0) {
        // With 40 bytes waiting and 100 added, 24 complete the block, 64 are compressed directly
        // and 12 are left waiting.
        const std::size_t taken = std::min(size, block_.size() - filled_);
        std::copy(next, next + taken, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += taken;
        next += taken;
        size -= taken;
        if (filled_ < block_.size()) {
            // Going on would reset filled_ to 0 and lose the waiting bytes.
            return;
        }
        compress(state_, block_.data(), 1);
        filled_ = 0;
    }
    // Whole blocks go to the compress straight from the caller's bytes.
    const std::size_t blocks = size / 64;
    if (blocks != 0) {
        compress(state_, next, blocks);
        next += 64 * blocks;
        size -= 64 * blocks;
    }
    std::copy(next, next + size, block_.begin());
    // Less than a block is left, so filled_ stays below 64 between calls; Finish's padding relies
    // on that.
    filled_ = size;
}

Sha256Digest Sha256::Finish() {
    // The tail: a one bit, zeros up to 8 bytes before the end of a block,
    // and the length in bits, big-endian.
    const std::uint64_t bits = length_ * 8;
    std::uint8_t tail[1 + 63 + 8] = {0x80};
    // With filled_ 3 this gives 52, and 3 + 1 + 52 + 8 is one block; with 56 it gives 63, the most
    // there can be, and the tail ends a second block.
    const std::size_t zeros = (block_.size() + 55 - filled_) % block_.size();
    for (std::size_t i = 0; i < 8; ++i) {
        tail[1 + zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    // Add counts the tail in length_ too, which is why bits was taken beforehand. The tail ends on
    // a block boundary, so state_ is final afterwards.
    Add(tail, 1 + zeros + 8);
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
