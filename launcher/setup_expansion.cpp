#include "setup_expansion.h"

#include "expand_file.h"
#include "path_text.h"
#include "payload_table.h"

WrittenFile ExpandSetupProgram(const std::string& workFolder) {
    const std::string inputPath = WithTrailingBackslash(workFolder) + CompressedSetupProgram;
    const std::string outputPath = WithTrailingBackslash(workFolder) + SetupProgram;
    WrittenFile written;
    DoExpandFile(inputPath, outputPath, &written);
    return written;
}
