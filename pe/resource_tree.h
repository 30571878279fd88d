#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pe_layout.h"

// The resource section, as the system's resource lookup reads it:
//
//   root directory ─ one entry per type ─> type directory
//   type directory ─ one entry per name ─> name directory
//   name directory ─ one entry per language ─> data entry ─> the bytes
//
//   directory     16 bytes: flags, time stamp, version (4, 4, 2+2), then the
//                 counts of named and of numbered entries (2, 2), then the
//                 entries, named ones first
//   entry          8 bytes: name (bit 31 set: offset of a counted UTF-16
//                 string, else the number), then the offset of the next
//                 level (bit 31 set: a directory, else a data entry)
//   data entry    16 bytes: RVA of the bytes, size, code page, reserved
//
// Offsets are from the start of the section's tree; the bytes are addressed
// by RVA.
constexpr std::uint32_t ResourceDirectoryHeaderSize = 16;
constexpr std::uint32_t ResourceDirectoryEntrySize = 8;
constexpr std::uint32_t ResourceDataEntrySize = 16;
constexpr std::uint32_t ResourceHighBit = 0x80000000u;

// Standard resource types.
constexpr std::uint16_t ResourceTypeIcon = 3;
constexpr std::uint16_t ResourceTypeIconGroup = 14;
constexpr std::uint16_t ResourceTypeVersion = 16;

// A resource type or name: a number, or a UTF-16 string when named.
struct ResourceId {
    bool named = false;
    std::uint16_t number = 0;
    std::u16string name;

    static ResourceId Number(std::uint16_t value) { return {false, value, {}}; }
    static ResourceId Name(const std::string& ascii);
    bool operator==(const ResourceId& other) const {
        return named == other.named && (named ? name == other.name : number == other.number);
    }
    bool operator!=(const ResourceId& other) const { return !(*this == other); }
    // Named before numbered; names by their UTF-16 units, numbers by value,
    // the order in which the lookup searches each directory.
    bool operator<(const ResourceId& other) const;
    // "FILE", or "#16" for a number.
    std::string Text() const;
};

// One resource as found in a file: where its bytes lie, not a copy of them.
struct FoundResource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language;
    std::uint32_t codePage;
    std::uint32_t fileOffset;
    std::uint32_t size;
};

// One resource to write.
struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language;
    std::uint32_t codePage;
    std::vector<std::uint8_t> bytes;
};

// The resources of the image in tree order. Every directory, entry, string
// and data range is checked to lie inside the file, the tree to have
// exactly three levels and no directory to be reached twice; raises
// EImageError otherwise. An image without resources gives an empty list.
std::vector<FoundResource> ReadResources(const std::vector<std::uint8_t>& file, const PeLayout& layout);

// The bytes of one found resource, copied out of the file.
std::vector<std::uint8_t> ResourceBytes(const std::vector<std::uint8_t>& file, const FoundResource& found);

// The sameBytesAs of a resource whose bytes are its own.
constexpr std::size_t OwnBytes = SIZE_MAX;

// A resource to lay out: its place in the tree and its size; its bytes
// come later. One whose bytes equal an earlier resource's may say so: it
// keeps its own directory entries and data entry, which point at the
// earlier one's bytes, so that they lie in the image once.
struct ResourceShape {
    ResourceId type;
    ResourceId name;
    std::uint16_t language;
    std::uint32_t codePage;
    std::uint64_t size;
    std::size_t sameBytesAs = OwnBytes;  // the index of that earlier resource, of the same size
};

std::vector<ResourceShape> ShapesOf(const std::vector<Resource>& resources);

// The resource section for a section at sectionRva: tree holds the
// directories (sorted as the lookup requires), the data entries and the
// names; each resource's bytes are to follow at dataOffsets[i] (from the
// section's start, on an 8-byte boundary, in the order given), and size is
// where the last one ends. A resource that shares an earlier one's bytes
// takes no room: its dataOffsets[i] is the earlier one's. Two resources
// with the same type, name and language, a sameBytesAs that names no
// earlier resource of the same size, or a section past 4 GiB, raise
// EImageError.
struct ResourceSectionLayout {
    std::vector<std::uint8_t> tree;
    std::vector<std::uint32_t> dataOffsets;
    std::uint32_t size;
};
ResourceSectionLayout LayOutResourceSection(const std::vector<ResourceShape>& resources, std::uint32_t sectionRva);

// The tree of resources laid out for a section at sectionRva: the
// directories, the data entries, the names, then each resource's bytes on an
// 8-byte boundary. Entries are sorted as the lookup requires; two resources
// with the same type, name and language raise EImageError.
std::vector<std::uint8_t> WriteResourceSection(std::vector<Resource> resources, std::uint32_t sectionRva);
