#include <filesystem>
#include <string>
#include <system_error>

#include "exception.h"
#include "exit_codes.h"
#include "expand_file.h"
#include "hzl_errors.h"
#include "launcher_commands.h"
#include "launcher_image.h"
#include "payload_file_name.h"
#include "staged_output.h"
#include "whole_file.h"

namespace {

// Expands the compressed file at packedPath into outputPath, which appears
// only when complete.
void ExpandInto(const std::string& name, const std::string& packedPath, const std::string& outputPath) {
    StagedOutput output(outputPath);
    try {
        DoExpandFile(packedPath, output.TemporaryPath());
    } catch (const Exception& failure) {
        throw DoesNotExpand(name, packedPath, failure.Message());
    }
    output.Commit();
}

void Unpack(const std::string& launcherPath, const std::string& folder, bool expand) {
    const LauncherImage image = ReadLauncherImage(launcherPath);
    // Every row is found and its names checked before anything is written.
    std::vector<const FoundResource*> found;
    for (const PayloadRow& row : PayloadRows) {
        const FoundResource* resource = FindPayload(image, row);
        if (resource == nullptr) {
            throw NotALauncher(launcherPath, std::string("it lacks the payload resource ") + row.storedName);
        }
        RequireFileNameInFolder(row.fileName);
        if (expand && *row.plainName != '\0') {
            RequireFileNameInFolder(row.plainName);
        }
        found.push_back(resource);
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw CannotWriteFile(folder, error.message());
    }
    for (std::size_t i = 0; i < PayloadRows.size(); ++i) {
        const PayloadRow& row = PayloadRows[i];
        const std::string path = (std::filesystem::path(folder) / row.fileName).string();
        WriteWholeFile(path, ResourceBytes(image.file, *found[i]));
        if (expand && *row.plainName != '\0') {
            ExpandInto(row.fileName, path, (std::filesystem::path(folder) / row.plainName).string());
        }
    }
}

}  // namespace

int UnpackCommand(const std::string& launcherPath, const std::string& folder, bool expand) {
    try {
        Unpack(launcherPath, folder, expand);
    } catch (const Exception& failure) {
        return Fail(failure);
    }
    return ExitOk;
}
