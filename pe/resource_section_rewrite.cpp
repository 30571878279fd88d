#include "resource_section_rewrite.h"

#include <algorithm>
#include <string>

#include "bounded_bytes.h"
#include "image_errors.h"
#include "pe_layout.h"

namespace {

// The index of the section that the resource directory begins, which must
// hold only the tree.
std::size_t ResourceSectionIndex(const std::vector<std::uint8_t>& file, const PeLayout& layout) {
    const DataDirectoryEntry resources = ReadDataDirectory(file, layout, ResourceDirectory);
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        if (layout.sections[i].virtualAddress == resources.address && resources.address != 0) {
            return i;
        }
    }
    throw EImageError("no section begins with the resource directory");
}

// Checks that what follows the resource section can move with it.
void CheckMovable(const std::vector<std::uint8_t>& file, const PeLayout& layout, std::size_t resourceIndex) {
    const SectionHeader& resources = layout.sections[resourceIndex];
    const DataDirectoryEntry relocations = ReadDataDirectory(file, layout, BaseRelocationDirectory);
    for (std::size_t i = resourceIndex + 1; i < layout.sections.size(); ++i) {
        const SectionHeader& section = layout.sections[i];
        const bool isRelocations = relocations.address != 0 && relocations.address >= section.virtualAddress &&
                                   std::uint64_t{relocations.address} + relocations.size <=
                                       std::uint64_t{section.virtualAddress} + section.virtualSize &&
                                   relocations.size == section.virtualSize;
        if (!isRelocations) {
            throw EImageError("section " + section.name + " follows the resources and cannot be moved");
        }
    }
    for (std::uint32_t d = 0; d < layout.directoryCount; ++d) {
        const int index = static_cast<int>(d);
        if (index == ResourceDirectory || index == BaseRelocationDirectory) {
            continue;
        }
        const DataDirectoryEntry entry = ReadDataDirectory(file, layout, index);
        if (index == CertificateDirectory && entry.address != 0) {
            throw EImageError("the program is signed; sign it after its resources are written");
        }
        if (entry.address >= resources.virtualAddress) {
            throw EImageError("data directory " + std::to_string(index) + " lies in or after the resources");
        }
    }
    std::uint64_t end = 0;
    for (const SectionHeader& section : layout.sections) {
        end = std::max(end, std::uint64_t{section.rawOffset} + section.rawSize);
    }
    if (end != file.size()) {
        throw EImageError("data follows the last section");
    }
    if (BoundedBytes(file).U32(layout.coffHeader + 8, "the COFF header") != 0) {
        throw EImageError("the program has a COFF symbol table");
    }
    const SectionHeader& last = layout.sections.back();
    if (resources.rawOffset + resources.rawSize != (resourceIndex + 1 < layout.sections.size()
                                                        ? layout.sections[resourceIndex + 1].rawOffset
                                                        : last.rawOffset + last.rawSize)) {
        throw EImageError("the resources are not followed by the next section's bytes");
    }
}

std::uint32_t Narrow(std::uint64_t value) {
    if (value > 0xFFFFFFFFu) {
        throw EImageError("the image would exceed 4 GiB");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::vector<std::uint8_t> ReplaceResourceSection(const std::vector<std::uint8_t>& file,
                                                 const std::vector<Resource>& resources) {
    const PeLayout layout = ReadPeLayout(file);
    const std::size_t index = ResourceSectionIndex(file, layout);
    CheckMovable(file, layout, index);
    const SectionHeader& old = layout.sections[index];

    std::vector<std::uint8_t> tree = WriteResourceSection(resources, old.virtualAddress);
    const std::uint32_t virtualSize = Narrow(tree.size());
    PadTo(tree, layout.fileAlignment);
    const std::uint32_t rawSize = Narrow(tree.size());

    std::vector<std::uint8_t> out(file.begin(), file.begin() + old.rawOffset);
    out.insert(out.end(), tree.begin(), tree.end());
    const std::size_t tail = std::size_t{old.rawOffset} + old.rawSize;
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(tail), file.end());

    PutU32(out, old.headerOffset + SectionVirtualSizeField, virtualSize);
    PutU32(out, old.headerOffset + SectionRawSizeField, rawSize);
    std::uint64_t nextAddress = AlignUp(std::uint64_t{old.virtualAddress} + virtualSize, layout.sectionAlignment);
    std::uint64_t nextRaw = std::uint64_t{old.rawOffset} + rawSize;
    std::uint64_t imageEnd = nextAddress;
    const DataDirectoryEntry relocations = ReadDataDirectory(file, layout, BaseRelocationDirectory);
    for (std::size_t i = index + 1; i < layout.sections.size(); ++i) {
        const SectionHeader& section = layout.sections[i];
        if (relocations.address == section.virtualAddress) {
            PutU32(out, layout.dataDirectories + BaseRelocationDirectory * DataDirectorySize, Narrow(nextAddress));
        }
        PutU32(out, section.headerOffset + SectionAddressField, Narrow(nextAddress));
        PutU32(out, section.headerOffset + SectionRawOffsetField, Narrow(nextRaw));
        nextRaw += section.rawSize;
        imageEnd = AlignUp(nextAddress + section.virtualSize, layout.sectionAlignment);
        nextAddress = imageEnd;
    }
    PutU32(out, layout.optionalHeader + OptionalImageSizeField, Narrow(imageEnd));
    PutU32(out, layout.dataDirectories + ResourceDirectory * DataDirectorySize + 4, virtualSize);
    const BoundedBytes bytes(file);
    const std::uint32_t initialized = bytes.U32(layout.optionalHeader + OptionalInitializedDataField, "the header");
    PutU32(out, layout.optionalHeader + OptionalInitializedDataField,
           Narrow(std::uint64_t{initialized} - old.rawSize + rawSize));
    PutU32(out, layout.optionalHeader + OptionalChecksumField, PeChecksum(out, ReadPeLayout(out)));
    return out;
}
