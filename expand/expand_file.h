#pragma once

#include <cstdint>
#include <string>

#include "file_layer.h"

// Expands the compressed payload file at inputPath (see hzl_container.h)
// into outputPath, which is created or truncated. The input is held open
// with read sharing only, the output without sharing, while this runs; one
// expansion runs at a time.
//
// Succeeds only for a complete, exact expansion: the output then holds
// exactly the expanded size of the header. Every failure closes both files,
// deletes the output once it has been created, and raises ELzrw1Exception
// (file, format and I/O failures) or ElzhException (decoder tables) with
// the text that names the file concerned. Returns 1.
int DoExpandFile(const std::string& inputPath, const std::string& outputPath);

// DoExpandFile without the failure text: 1 on success, -1 on any failure.
// Never throws.
int ExpandFile(const std::string& inputPath, const std::string& outputPath);
