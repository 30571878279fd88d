#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"

// What hzl build is asked to do.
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

// hzl build's arguments: options, each with a value, then SET_DIR and OUT.
// Raises UsageError for what cannot be a request.
BuildRequest ReadBuildRequest(const Arguments& arguments);
