#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// SHA-256 (FIPS 180-4).
using Sha256Digest = std::array<std::uint8_t, 32>;

// A digest computed piece by piece: Add the bytes in order, then Finish
// once.
class Sha256 {
public:
    Sha256();
    void Add(const void* bytes, std::size_t size);
    Sha256Digest Finish();

private:
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0;
};

Sha256Digest Sha256Of(const void* bytes, std::size_t size);

// The digest as 64 lower-case hex digits.
std::string HexText(const Sha256Digest& digest);
std::string Sha256Hex(const std::vector<std::uint8_t>& bytes);
