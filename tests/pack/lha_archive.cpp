#include "lha_archive.h"

#include <stdexcept>

// Level-0 member header, little-endian; the compressed data follows, and a
// 0 byte where the next header would start ends the archive:
//
//   0  1  header size: bytes from offset 2 to the end of the header
//   1  1  header checksum: sum of those bytes, modulo 256
//   2  5  method, "-lh1-"
//   7  4  compressed size
//  11  4  original size
//  15  4  MS-DOS time and date
//  19  1  attribute
//  20  1  header level, 0
//  21  1  name length N
//  22  N  name
//  22+N 2 CRC-16 of the original bytes

namespace {

constexpr std::size_t FixedHeaderSize = 24;
// 2000-01-01 00:00, as MS-DOS time (low word) and date (high word).
constexpr std::uint32_t DosTimeStamp = 0x28210000;
constexpr std::uint8_t ArchiveAttribute = 0x20;

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

std::uint16_t LhaCrc16(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}

std::vector<std::uint8_t> Lh1Archive(const std::string& name,
                                     const std::vector<std::uint8_t>& original,
                                     const std::vector<std::uint8_t>& stream) {
    if (name.size() > 255) {
        throw std::invalid_argument("LHA member name too long");
    }
    std::vector<std::uint8_t> archive(2);
    for (const char c : std::string("-lh1-")) {
        archive.push_back(static_cast<std::uint8_t>(c));
    }
    PutLittleEndian(archive, static_cast<std::uint32_t>(stream.size()), 4);
    PutLittleEndian(archive, static_cast<std::uint32_t>(original.size()), 4);
    PutLittleEndian(archive, DosTimeStamp, 4);
    archive.push_back(ArchiveAttribute);
    archive.push_back(0);
    archive.push_back(static_cast<std::uint8_t>(name.size()));
    archive.insert(archive.end(), name.begin(), name.end());
    PutLittleEndian(archive, LhaCrc16(original), 2);

    archive[0] = static_cast<std::uint8_t>(FixedHeaderSize - 2 + name.size());
    unsigned sum = 0;
    for (std::size_t i = 2; i < archive.size(); ++i) {
        sum += archive[i];
    }
    archive[1] = static_cast<std::uint8_t>(sum);

    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.push_back(0);
    return archive;
}
