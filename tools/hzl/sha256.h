#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The SHA-256 digest (FIPS 180-4) of bytes, as 64 lower-case hex digits.
std::string Sha256Hex(const std::vector<std::uint8_t>& bytes);
