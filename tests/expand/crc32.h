#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320, all bits set
// before and after). Start with Crc32Start, feed the bytes in any number of
// pieces, and the result is the checksum of all of them in order.
constexpr std::uint32_t Crc32Start = 0;
std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
