/*
 * Assembles a complete PE32 file in memory around a given resource section. The headers are filled
 * in first, with addresses and file offsets computed from the section sizes, and then the padded
 * contents are appended in the order of the section table. That order must match the table,
 * because the raw offsets are running sums of the raw sizes.
 */
#include "pe_image_builder.h"

#include "bounded_bytes.h"
#include "pe_layout.h"

std::vector<std::uint8_t> TestImage(const std::vector<std::uint8_t>& resourceSection) {
    constexpr std::uint32_t peHeader = 0x40;
    // The PE signature takes 4 bytes and the COFF header 20, which puts the optional header at
    // 0x58. With 96 fixed bytes and 16 directories of 8 it ends at 0x138, and three section
    // headers still fit below 0x200.
    constexpr std::uint32_t optional = peHeader + 24;
    constexpr std::uint16_t optionalSize = 96 + 16 * 8;
    constexpr std::uint32_t table = optional + optionalSize;
    std::vector<std::uint8_t> image(0x200, 0);
    image[0] = 'M';
    image[1] = 'Z';
    PutU32(image, PeNewHeaderField, peHeader);
    // The letters PE and two zero bytes, read as a little-endian number.
    PutU32(image, peHeader, 0x00004550);
    PutU16(image, peHeader + 4, 0x14C);
    PutU16(image, peHeader + 6, 3);
    PutU16(image, peHeader + 20, optionalSize);
    PutU16(image, optional, Pe32Magic);
    PutU32(image, optional + OptionalSectionAlignmentField, 0x1000);
    PutU32(image, optional + OptionalFileAlignmentField, 0x200);
    PutU32(image, optional + OptionalHeadersSizeField, 0x200);
    PutU32(image, optional + 92, 16);

    std::vector<std::uint8_t> resources = resourceSection;
    // Taken before the padding, since the virtual size and the directory entry state the true
    // length and the raw size the padded one.
    const auto resourceSize = static_cast<std::uint32_t>(resources.size());
    PadTo(resources, 0x200);
    const std::vector<std::uint8_t> code(0x200, 0xC3);
    // One relocation block for the code page.
    std::vector<std::uint8_t> relocations = {0x00, 0x10, 0, 0, 0x0C, 0, 0, 0, 0x10, 0x30, 0, 0};
    // The block covers the page at 0x1000 and is 12 bytes long: one 32-bit fixup at offset 0x10
    // and an empty entry that pads it to a multiple of four.
    const auto relocationSize = static_cast<std::uint32_t>(relocations.size());
    PadTo(relocations, 0x200);
    // An empty resource section counts as one byte, or the relocations would get its address. Thus
    // 0 bytes give 0x3000, and 0x3456 bytes give 0x6000.
    const auto relocationRva =
        static_cast<std::uint32_t>(TestResourceRva + AlignUp(resourceSize == 0 ? 1 : resourceSize, 0x1000));

    struct Row {
        const char* name;
        std::uint32_t virtualSize, address, rawSize;
    };
    const Row rows[] = {{".text", 0x200, 0x1000, 0x200},
                        {".rsrc", resourceSize, TestResourceRva, static_cast<std::uint32_t>(resources.size())},
                        {".reloc", relocationSize, relocationRva, 0x200}};
    std::uint32_t raw = 0x200;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t at = table + static_cast<std::uint32_t>(i) * SectionHeaderSize;
        // The header bytes are zero already, so names shorter than eight characters come out
        // padded.
        for (int c = 0; rows[i].name[c] != 0; ++c) {
            image[at + static_cast<std::uint32_t>(c)] = static_cast<std::uint8_t>(rows[i].name[c]);
        }
        PutU32(image, at + SectionVirtualSizeField, rows[i].virtualSize);
        PutU32(image, at + SectionAddressField, rows[i].address);
        PutU32(image, at + SectionRawSizeField, rows[i].rawSize);
        PutU32(image, at + SectionRawOffsetField, raw);
        raw += rows[i].rawSize;
    }
    PutU32(image, optional + 96 + ResourceDirectory * DataDirectorySize, TestResourceRva);
    PutU32(image, optional + 96 + ResourceDirectory * DataDirectorySize + 4, resourceSize);
    PutU32(image, optional + 96 + BaseRelocationDirectory * DataDirectorySize, relocationRva);
    PutU32(image, optional + 96 + BaseRelocationDirectory * DataDirectorySize + 4, relocationSize);
    // The relocations are the last section and fit in one page, so the image ends 0x1000 after
    // they begin.
    PutU32(image, optional + OptionalImageSizeField, static_cast<std::uint32_t>(relocationRva + 0x1000));
    image.insert(image.end(), code.begin(), code.end());
    image.insert(image.end(), resources.begin(), resources.end());
    image.insert(image.end(), relocations.begin(), relocations.end());
    return image;
}
