#pragma once

#include <cstdint>
#include <string>

#include "lzh_encoder.h"
#include "output_file.h"

// The largest input that the container's signed 32-bit size can describe.
constexpr std::int64_t MaxPackSize = 2147483647;

// Writes the compressed payload file of inputPath to output, reading the
// input in chunks on `threads` threads (0: the machine's cores). The input
// is checked before the output is created; a failure after that leaves a
// partial output, so callers stage it (WriteStaged).
void PackFile(const std::string& inputPath, const OutputPath& output, const EncodeProgress& progress = {},
              EncodeEffort effort = EncodeEffort::Best, int threads = 0);
