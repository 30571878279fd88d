#pragma once

#include <cstdint>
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
