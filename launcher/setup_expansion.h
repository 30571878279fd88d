#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save_resource.h"

// Expands the compressed setup program at inputPath into outputPath, as the
// expansion operation does; its failures raise with their texts.
void ExpandSetupProgram(const std::string& inputPath, const std::string& outputPath);

// What the compressed payload file held in `packed` expands to, for
// comparing the expanded file with. `name` is the file that the failure
// texts name.
std::vector<std::uint8_t> ExpandedBytes(const ResourceBytes& packed, const std::string& name);
