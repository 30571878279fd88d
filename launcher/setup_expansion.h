#pragma once

#include <string>

#include "file_layer.h"

// Expands the compressed setup program of the working folder into the setup
// program beside it. A failure raises the expansion's exception, so that the
// run ends in the error box instead of starting a missing, partial or stale
// setup program. Tells which file it wrote and what it wrote there.
WrittenFile ExpandSetupProgram(const std::string& workFolder);
