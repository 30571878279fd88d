#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save_resource.h"

// The setup program, expanded once, in memory, from its resource: the file
// written from it and the check of that file use the same bytes, and the
// compressed file in the folder is never read back.

// What the compressed payload file held in `packed` expands to (ExpandBytes),
// with the texts of the expansion of a file naming `name`.
std::vector<std::uint8_t> ExpandedBytes(const ResourceBytes& packed, const std::string& name);

// Writes `program` into the working folder's new file `name` through the
// handle that created it, failing as the expansion of a file does: "Outputfile
// ... can not be opened", or "ERROR WRITING TO" after deleting the file.
void SaveSetupProgram(const std::vector<std::uint8_t>& program, const std::string& name);
