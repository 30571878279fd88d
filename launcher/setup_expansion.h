#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save_resource.h"

// Expands the compressed setup program at inputPath into outputPath, as the
// expansion operation does; its failures raise with their texts. An input
// that another process holds is waited for (sharing_retry.h); one still
// held after that raises EOSError "Datei ... wird von einem anderen Programm
// verwendet".
void ExpandSetupProgram(const std::string& inputPath, const std::string& outputPath);

// What the compressed payload file held in `packed` expands to, for
// comparing the expanded file with. `name` is the file that the failure
// texts name.
std::vector<std::uint8_t> ExpandedBytes(const ResourceBytes& packed, const std::string& name);
