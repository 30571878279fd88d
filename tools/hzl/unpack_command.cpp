/*
 * Writes the payload rows of a launcher out as files in a folder, and on request their expanded
 * forms beside them. Unpack works in two passes: the first resolves and checks the rows, the
 * second writes them, so a launcher that lacks a row leaves the folder untouched. Expansion reads
 * the packed file just written to disk, so that write has to come first.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "commands.h"
#include "exception.h"
#include "expand_file.h"
#include "file_access_errors.h"
#include "hzl_errors.h"
#include "launcher_image.h"
#include "payload_file_name.h"
#include "whole_file.h"

namespace {

// Expands the compressed file at packedPath into outputPath, which appears
// only when complete.
void ExpandInto(const std::string& name, const std::string& packedPath, const std::string& outputPath) {
    WriteOutput(outputPath, [&](const std::string& temporaryPath) {
        try {
            DoExpandFile(packedPath, temporaryPath);
        } catch (const Exception& failure) {
            // Rethrown with the row's name and its packed file, since the temporary path would
            // mean nothing to the user. Throwing out of the callback also keeps the output from
            // appearing.
            throw DoesNotExpand(name, packedPath, failure.Message());
        }
    });
}

void Unpack(const std::string& launcherPath, const std::string& folder, bool expand) {
    const LauncherImage image = ReadLauncherImage(launcherPath);
    // Every row is found and its names checked before anything is written.
    std::vector<const FoundResource*> found;
    for (const PayloadRow& row : PayloadRows) {
        const FoundResource* resource = FindPayload(image, row);
        if (resource == nullptr) {
            throw LacksPayloadResource(launcherPath, row.storedName);
        }
        RequireFileNameInFolder(row.fileName);
        // An empty plainName marks a row with no expanded form.
        if (expand && *row.plainName != '\0') {
            RequireFileNameInFolder(row.plainName);
        }
        found.push_back(resource);
    }
    std::error_code error;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw CannotWrite(folder, error.message());
    }
    for (std::size_t i = 0; i < PayloadRows.size(); ++i) {
        // Both passes run over PayloadRows in the same order, so found[i] belongs to row i.
        const PayloadRow& row = PayloadRows[i];
        const std::string path = (std::filesystem::path(folder) / row.fileName).string();
        WriteWholeFile(path, ResourceBytes(image.file, *found[i]));
        if (expand && *row.plainName != '\0') {
            ExpandInto(row.fileName, path, (std::filesystem::path(folder) / row.plainName).string());
        }
    }
}

}  // namespace

void UnpackCommand(const Arguments& arguments) {
    std::vector<std::string> flags;
    const Arguments operands = Operands(arguments, 2, 2, {"--expand"}, &flags);
    Unpack(operands[0].path, operands[1].path, !flags.empty());  // --expand, the only flag
}
