#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The parts of a PE image (PE32 or PE32+) that the resource tools read and
// rewrite, all numbers little-endian:
//
//   offset                 size  field
//   ---------------------  ----  ---------------------------------------------
//   0                         2  "MZ"
//   0x3C                      4  e_lfanew: offset of the PE signature
//   e_lfanew                  4  "PE\0\0"
//   e_lfanew+4               20  COFF header: machine, number of sections,
//                                time stamp, symbol table (+8), ..., size of
//                                the optional header (+16)
//   e_lfanew+24               -  optional header: magic 0x10B (PE32) or
//                                0x20B (PE32+), size of initialised data (+8),
//                                section (+32) and file (+36) alignment, size
//                                of the image (+56), of the headers (+60),
//                                checksum (+64), the data directories' count
//                                (+92 / +108) and the directories (+96 / +112)
//   after the optional header 40  a section header per section: name (8),
//                                virtual size (+8), address (+12), raw size
//                                (+16), raw offset (+20), flags (+36)
//
// The data directories used here: 2 resources, 4 the certificate table (a
// file offset, not an address), 5 base relocations.
constexpr std::uint32_t PeNewHeaderField = 0x3C;
constexpr std::uint32_t CoffHeaderSize = 20;
constexpr std::uint32_t PeSignatureSize = 4;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint32_t OptionalInitializedDataField = 8;
constexpr std::uint32_t OptionalSectionAlignmentField = 32;
constexpr std::uint32_t OptionalFileAlignmentField = 36;
constexpr std::uint32_t OptionalImageSizeField = 56;
constexpr std::uint32_t OptionalHeadersSizeField = 60;
constexpr std::uint32_t OptionalChecksumField = 64;
constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t SectionVirtualSizeField = 8;
constexpr std::uint32_t SectionAddressField = 12;
constexpr std::uint32_t SectionRawSizeField = 16;
constexpr std::uint32_t SectionRawOffsetField = 20;
constexpr std::uint32_t SectionFlagsField = 36;
constexpr std::uint32_t DataDirectorySize = 8;
constexpr int ResourceDirectory = 2;
constexpr int CertificateDirectory = 4;
constexpr int BaseRelocationDirectory = 5;
static_assert(OptionalChecksumField == 64 && SectionHeaderSize == 40);

struct SectionHeader {
    std::string name;
    std::uint32_t headerOffset;  // where this header lies in the file
    std::uint32_t virtualSize;
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

struct DataDirectoryEntry {
    std::uint32_t address;  // an RVA; a file offset for the certificate table
    std::uint32_t size;
};

// Where the headers' fields lie in one file, and the values read from them.
struct PeLayout {
    std::uint32_t coffHeader;
    std::uint32_t optionalHeader;
    bool pe32Plus;
    std::uint32_t sectionAlignment;
    std::uint32_t fileAlignment;
    std::uint32_t dataDirectories;  // offset of the first directory
    std::uint32_t directoryCount;
    std::vector<SectionHeader> sections;  // in table order
};

// Reads and checks the headers: the signatures, a known optional header,
// alignments that are powers of two, and a section table whose headers and
// raw data lie inside the file. Raises EImageError otherwise.
PeLayout ReadPeLayout(const std::vector<std::uint8_t>& file);

// The data directory at index; {0, 0} when the image has fewer.
DataDirectoryEntry ReadDataDirectory(const std::vector<std::uint8_t>& file, const PeLayout& layout, int index);

// The file offset of size bytes at the RVA, which must lie inside one
// section's raw data; raises EImageError naming what otherwise.
std::uint32_t RvaToFileOffset(const PeLayout& layout, std::uint32_t rva, std::uint32_t size, const char* what);

// The PE checksum of the file as its headers' checksum field would give it:
// the 16-bit words summed with their carries folded, the field itself left
// out, plus the file's length.
std::uint32_t PeChecksum(const std::vector<std::uint8_t>& file, const PeLayout& layout);
