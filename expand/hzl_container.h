#pragma once

#include <cstdint>
#include <string>

#include "expand_errors.h"

// The compressed payload file, all numbers little-endian:
//
//   offset  size  field
//   ------  ----  ----------------------------------------------------------
//        0     4  signature "!HZL" (21 48 5A 4C), 0x4C5A4821 as one value
//        4     4  expanded size, signed; a value with the top bit set is bad
//        8     -  LZHUF bit stream, to the end of the file
//
// There is no trailer, checksum or file name. Bytes past those the decoder
// needs are never used.
constexpr std::uint32_t HzlSignature = 0x4C5A4821;
constexpr int HzlSignatureOffset = 0;
constexpr int HzlSignatureSize = 4;
constexpr int HzlExpandedSizeOffset = HzlSignatureOffset + HzlSignatureSize;
constexpr int HzlExpandedSizeSize = 4;
constexpr int HzlHeaderSize = HzlExpandedSizeOffset + HzlExpandedSizeSize;
static_assert(HzlExpandedSizeOffset == 4 && HzlHeaderSize == 8);

// The 32-bit little-endian value at bytes[0..3].
constexpr std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The header of a container that expands to expandedSize bytes, into
// header[0..HzlHeaderSize).
constexpr void WriteHzlHeader(std::uint8_t* header, std::uint32_t expandedSize) {
    for (int i = 0; i < 4; ++i) {
        header[HzlSignatureOffset + i] = static_cast<std::uint8_t>(HzlSignature >> (8 * i));
        header[HzlExpandedSizeOffset + i] = static_cast<std::uint8_t>(expandedSize >> (8 * i));
    }
}

// Reads the header through readField, which returns the file's next 32-bit
// field, and checks it: another signature or a negative expanded size raises
// ELzrw1Exception naming path. Returns the expanded size. The expansion and
// hzl info share this check.
template <typename ReadField>
std::int32_t ReadHzlHeader(ReadField readField, const std::string& path) {
    if (readField() != HzlSignature) {
        throw NotACompressedFile(path);
    }
    const auto expandedSize = static_cast<std::int32_t>(readField());
    if (expandedSize < 0) {
        throw BadExpandedSize(path);
    }
    return expandedSize;
}
