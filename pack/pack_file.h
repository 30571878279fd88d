#pragma once

#include <cstdint>
#include <string>

#include "lzh_encoder.h"
#include "output_file.h"

// The largest input that the container's signed 32-bit size can describe.
constexpr std::int64_t MaxPackSize = 2147483647;

// Writes the compressed payload file of inputPath to output: the "!HZL"
// header with the input's size, then its LZHUF stream (hzl_container.h).
// The input is checked before the output is created, and read a chunk at a
// time as the encoding goes on `threads` threads (0: the machine's cores).
// A failure after that leaves a partial output, so callers stage it where
// that matters (WriteStaged). Raises EFileAccessError, or EPackError for an
// input above MaxPackSize; `progress` hears of the input bytes encoded.
void PackFile(const std::string& inputPath, const OutputPath& output, const EncodeProgress& progress = {},
              EncodeEffort effort = EncodeEffort::Best, int threads = 0);
