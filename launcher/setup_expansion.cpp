#include "setup_expansion.h"

#include "expand_file.h"
#include "path_text.h"

void ExpandSetupProgram(const std::string& workFolder) {
    const std::string inputPath = WithTrailingBackslash(workFolder) + "Setup.ex_";
    const std::string outputPath = WithTrailingBackslash(workFolder) + "Setup.exe";
    DoExpandFile(inputPath, outputPath);
}
