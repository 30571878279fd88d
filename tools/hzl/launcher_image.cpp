/*
 * Loads a launcher into memory and answers questions about it from that copy: its payload rows,
 * version strings and whether it is signed. ReadLauncherImage comes first, and the other functions
 * work on its result without reading the file again.
 */
#include "launcher_image.h"

#include "hzl_errors.h"
#include "image_errors.h"
#include "version_info.h"
#include "whole_file.h"

LauncherImage ReadLauncherImage(const std::string& path) {
    // Stands outside the try block, so a file that cannot be read keeps its own error and is not
    // reported as "not a launcher".
    LauncherImage image{path, ReadWholeFile(path), {}, {}};
    try {
        image.layout = ReadPeLayout(image.file);
        image.resources = ReadResources(image.file, image.layout);
    } catch (const EImageError& failure) {
        throw NotALauncher(path, failure.Message());
    }
    return image;
}

// The result points into image.resources, so it is valid only while the image lives and that list
// is unchanged. Null means that the row is absent.
const FoundResource* FindPayload(const LauncherImage& image, const PayloadRow& row) {
    const ResourceId type = ResourceId::Name(PayloadResourceType);
    const ResourceId name = ResourceId::Name(row.storedName);
    for (const FoundResource& found : image.resources) {
        if (found.type == type && found.name == name) {
            return &found;
        }
    }
    return nullptr;
}

// One row is enough to pass; a launcher that lacks some of its rows is not refused here.
void RequireAnyPayload(const LauncherImage& image) {
    for (const PayloadRow& row : PayloadRows) {
        if (FindPayload(image, row) != nullptr) {
            return;
        }
    }
    throw NotALauncher(image.path, "it carries no payload resources");
}

std::vector<std::pair<std::string, std::string>> LauncherVersionStrings(const LauncherImage& image) {
    for (const FoundResource& found : image.resources) {
        if (found.type == ResourceId::Number(ResourceTypeVersion)) {
            try {
                // Only the first version resource is used. A launcher without one gives an empty
                // list, while a damaged one raises an error.
                return VersionStrings(ReadVersionInfo(ResourceBytes(image.file, found)));
            } catch (const EImageError& failure) {
                throw NotALauncher(image.path, failure.Message());
            }
        }
    }
    return {};
}

bool IsSigned(const LauncherImage& image) {
    const DataDirectoryEntry certificates = ReadDataDirectory(image.file, image.layout, CertificateDirectory);
    return certificates.address != 0 && certificates.size != 0;
}
