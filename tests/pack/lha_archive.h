#pragma once

#include <cstdint>
#include <string>
#include <vector>

// CRC-16 as LHA archives carry it (polynomial 0x8005, bits reflected,
// starting at 0).
std::uint16_t LhaCrc16(const std::vector<std::uint8_t>& bytes);

// A one-member LHA archive with a level-0 header: the member `name` of
// method "-lh1-", whose compressed data is `stream` and whose original bytes
// are `original` (their size and CRC go into the header). Hands a raw
// stream to an LHA tool for decoding.
std::vector<std::uint8_t> Lh1Archive(const std::string& name,
                                     const std::vector<std::uint8_t>& original,
                                     const std::vector<std::uint8_t>& stream);
