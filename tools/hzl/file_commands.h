#pragma once

// The commands of hzl that write a file, each through a temporary file
// beside its output that is renamed into place when complete.

#include <string>

#include "lzh_encoder.h"

// hzl pack [--fast] IN OUT: writes the compressed payload file of IN to OUT
// with the given effort. Returns the exit code; failures are printed on
// stderr.
int PackCommand(const std::string& inputPath, const std::string& outputPath, EncodeEffort effort);

// hzl expand IN OUT: expands the compressed payload file IN into OUT,
// written beside it under a temporary name and renamed into place. Returns
// the exit code; failures are printed on stderr.
int ExpandCommand(const std::string& inputPath, const std::string& outputPath);
