#pragma once

#include <string>

// Expands "Setup.ex_" of the working folder into "Setup.exe" beside it. A
// failure raises the expansion's exception, so that the run ends in the error
// box instead of starting a missing, partial or stale "Setup.exe".
void ExpandSetupProgram(const std::string& workFolder);
