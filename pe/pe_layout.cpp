#include "pe_layout.h"

#include "bounded_bytes.h"
#include "image_errors.h"

namespace {

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

PeLayout ReadPeLayout(const std::vector<std::uint8_t>& file) {
    const BoundedBytes bytes(file);
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
        throw NoMzHeader();
    }
    const std::uint32_t peHeader = bytes.U32(PeNewHeaderField, "the PE header's offset");
    if (bytes.U32(peHeader, "the PE signature") != 0x00004550) {
        throw NoPeSignature();
    }
    PeLayout layout{};
    layout.coffHeader = peHeader + PeSignatureSize;
    const std::uint16_t sectionCount = bytes.U16(layout.coffHeader + 2, "the COFF header");
    const std::uint16_t optionalSize = bytes.U16(layout.coffHeader + 16, "the COFF header");
    layout.optionalHeader = layout.coffHeader + CoffHeaderSize;
    bytes.Require(layout.optionalHeader, optionalSize, "the optional header");
    const std::uint16_t magic = bytes.U16(layout.optionalHeader, "the optional header");
    if (magic != Pe32Magic && magic != Pe32PlusMagic) {
        throw UnknownOptionalHeader();
    }
    layout.pe32Plus = magic == Pe32PlusMagic;
    const std::uint32_t countField = layout.pe32Plus ? 108 : 92;
    if (optionalSize < countField + 4) {
        throw OptionalHeaderTooShort();
    }
    layout.sectionAlignment = bytes.U32(layout.optionalHeader + OptionalSectionAlignmentField, "the optional header");
    layout.fileAlignment = bytes.U32(layout.optionalHeader + OptionalFileAlignmentField, "the optional header");
    if (!IsPowerOfTwo(layout.sectionAlignment) || !IsPowerOfTwo(layout.fileAlignment)) {
        throw AlignmentNotPowerOfTwo();
    }
    layout.dataDirectories = layout.optionalHeader + countField + 4;
    layout.directoryCount = bytes.U32(layout.optionalHeader + countField, "the optional header");
    if (layout.directoryCount > (optionalSize - countField - 4) / DataDirectorySize) {
        throw DirectoriesOutsideOptionalHeader();
    }

    const std::uint64_t table = static_cast<std::uint64_t>(layout.optionalHeader) + optionalSize;
    bytes.Require(table, static_cast<std::uint64_t>(sectionCount) * SectionHeaderSize, "the section table");
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const auto at = static_cast<std::uint32_t>(table + std::uint64_t{i} * SectionHeaderSize);
        SectionHeader section{};
        for (std::uint32_t c = 0; c < 8 && file[at + c] != 0; ++c) {
            section.name += static_cast<char>(file[at + c]);
        }
        section.headerOffset = at;
        section.virtualSize = bytes.U32(at + SectionVirtualSizeField, "a section header");
        section.virtualAddress = bytes.U32(at + SectionAddressField, "a section header");
        section.rawSize = bytes.U32(at + SectionRawSizeField, "a section header");
        section.rawOffset = bytes.U32(at + SectionRawOffsetField, "a section header");
        if (section.rawSize != 0) {
            bytes.Require(section.rawOffset, section.rawSize, ("section " + section.name).c_str());
        }
        layout.sections.push_back(section);
    }
    return layout;
}

DataDirectoryEntry ReadDataDirectory(const std::vector<std::uint8_t>& file, const PeLayout& layout, int index) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= layout.directoryCount) {
        return {0, 0};
    }
    const BoundedBytes bytes(file);
    const std::uint32_t at = layout.dataDirectories + static_cast<std::uint32_t>(index) * DataDirectorySize;
    return {bytes.U32(at, "a data directory"), bytes.U32(at + 4, "a data directory")};
}

std::uint32_t RvaToFileOffset(const PeLayout& layout, std::uint32_t rva, std::uint32_t size, const char* what) {
    for (const SectionHeader& section : layout.sections) {
        const std::uint64_t start = section.virtualAddress;
        const std::uint64_t end = start + section.rawSize;
        if (rva >= start && std::uint64_t{rva} + size <= end) {
            return section.rawOffset + (rva - section.virtualAddress);
        }
    }
    throw OutsideTheFile(what);
}

std::uint32_t PeChecksum(const std::vector<std::uint8_t>& file, const PeLayout& layout) {
    const std::size_t field = layout.optionalHeader + OptionalChecksumField;
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < file.size(); at += 2) {
        if (at == field || at == field + 2) {
            continue;
        }
        std::uint32_t word = file[at];
        if (at + 1 < file.size()) {
            word |= static_cast<std::uint32_t>(file[at + 1]) << 8;
        }
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}
