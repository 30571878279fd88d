#pragma once

// The commands of hzl that write a file, each through a temporary file
// beside its output that is renamed into place when complete: a failure
// leaves no partial file, and an older file under the output's name stays
// as it was.

#include <string>

#include "lzh_encoder.h"

// hzl pack [--fast] [--threads N] IN OUT: writes the compressed payload
// file of IN to OUT with the given effort, on `threads` threads (0: the
// machine's cores). Returns the exit code; failures are printed on stderr.
int PackCommand(const std::string& inputPath, const std::string& outputPath, EncodeEffort effort, int threads);

// hzl expand IN OUT: expands the compressed payload file IN into OUT.
// Returns the exit code; failures are printed on stderr.
int ExpandCommand(const std::string& inputPath, const std::string& outputPath);
