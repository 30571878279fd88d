#pragma once

#include <string>

// Expands the compressed setup program of the working folder into the setup
// program beside it. A failure raises the expansion's exception, so that the
// run ends in the error box instead of starting a missing, partial or stale
// setup program.
void ExpandSetupProgram(const std::string& workFolder);
