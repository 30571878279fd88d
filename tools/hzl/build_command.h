#pragma once

#include <string>
#include <utility>
#include <vector>

// What hzl build is given.
struct BuildRequest {
    std::string setFolder;
    std::string outputPath;
    std::string stubPath;  // empty: FindStub()
    std::string iconPath;  // empty: the stub's icon
    // Version strings to set, key and value (UTF-8).
    std::vector<std::pair<std::string, std::string>> versionStrings;
};

// hzl build: writes a launcher from the stub and the installation set (see
// PreparePayloadSet): a payload resource for each row, and the icon and
// version strings asked for, in the stub's resource section; every other
// byte of the image stays as it was linked. The output appears only when complete.
// Returns the exit code; failures are printed on stderr.
int BuildCommand(const BuildRequest& request);
