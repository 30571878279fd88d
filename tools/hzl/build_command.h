#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
    // The fixed file and product versions to set, most significant first.
    std::optional<std::array<std::uint16_t, 4>> fileVersion;
    std::optional<std::array<std::uint16_t, 4>> productVersion;
};

// hzl build: writes a launcher from the stub and the installation set (see
// SurveyPayloadSet and PreparePayloadSet): a payload resource for each row
// and the payload digest, and the icon and version information asked for,
// in the stub's resource section; every other byte of the image stays as it
// was linked. The stub, the icon, the version information, the output's
// place and every row are checked before any row is packed, and every fault
// found is reported at once. The output appears only when complete; an
// existing output is replaced unless it is read-only, and the new file
// keeps its permissions. Returns the exit code; failures are printed on
// stderr.
int BuildCommand(const BuildRequest& request);
