#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "payload_rows.h"
#include "pe_layout.h"
#include "resource_tree.h"

// A launcher's program file as read from disk: its bytes, its headers and
// its resources, every field read through bounds checks (a launcher may come
// from anyone).
struct LauncherImage {
    std::string path;
    std::vector<std::uint8_t> file;
    PeLayout layout;
    std::vector<FoundResource> resources;
};

// Reads the file and its resource tree; raises EHzlError ("... is not a
// launcher: ...") when it is no PE image or its tree cannot be read.
LauncherImage ReadLauncherImage(const std::string& path);

// The payload resource of the row, or nullptr when the launcher lacks it.
const FoundResource* FindPayload(const LauncherImage& image, const PayloadRow& row);

// The version strings, "key", "value" in UTF-8; empty without a version
// resource. Raises EHzlError for one that cannot be read.
std::vector<std::pair<std::string, std::string>> LauncherVersionStrings(const LauncherImage& image);

// Raises EHzlError ("... is not a launcher: it carries no payload
// resources") when the image has none of the payload table's rows.
void RequireAnyPayload(const LauncherImage& image);

// Whether the image carries an Authenticode signature (a certificate table).
bool IsSigned(const LauncherImage& image);
