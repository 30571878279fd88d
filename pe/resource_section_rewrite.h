#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "resource_tree.h"

// The image with its resource section's bytes replaced by a tree of the
// given resources. Every other byte stays as it was linked, but for what the
// new size moves:
//   - the resource section's virtual and raw size;
//   - the sections after it, which may only be the base relocations (the GNU
//     linker places .reloc last): their raw offset and their address, and
//     the relocation directory's address; their contents name addresses of
//     other sections only, so they move unchanged;
//   - the resource directory, the size of the image and of the initialised
//     data, and the checksum, computed from the new bytes.
// Raises EImageError for an image it cannot rewrite this way: no resource
// section, another section after it, a directory that points past it, a
// signature or other data after the last section, a COFF symbol table.
std::vector<std::uint8_t> ReplaceResourceSection(const std::vector<std::uint8_t>& file,
                                                 const std::vector<Resource>& resources);

// Raises the EImageError that ReplaceResourceSection would for an image it
// cannot rewrite, before any resource is made.
void CheckResourceSectionReplaceable(const std::vector<std::uint8_t>& file);

// Where an image goes as it is written: Write appends, Patch overwrites
// bytes already written (the checksum, once the whole image is summed).
class ImageSink {
public:
    virtual ~ImageSink() = default;
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
    virtual void Patch(std::size_t offset, const std::uint8_t* data, std::size_t size) = 0;
};

using ChunkWriter = std::function<void(const std::uint8_t* data, std::size_t size)>;
// Writes the bytes of resource index, exactly its size, through write.
using ResourceFill = std::function<void(std::size_t index, const ChunkWriter& write)>;

// The image of ReplaceResourceSection, written into sink in one pass: the
// resources' bytes come from fill, each called once in the order given,
// when its place is reached, so that no resource's bytes need be held. A
// resource that shares an earlier one's bytes is not asked for. Raises
// EImageError as ReplaceResourceSection and LayOutResourceSection do, and
// when fill writes another size than the resource's.
void WriteImageWithResources(const std::vector<std::uint8_t>& file, const std::vector<ResourceShape>& resources,
                             const ResourceFill& fill, ImageSink& sink);
