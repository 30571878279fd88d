/*
 * Prints a report on one launcher to stdout: its digest, the image checks, the version strings and
 * the payload rows, each compressed row being expanded as a trial. The flag good is passed by
 * reference through the checks, and a bad row clears it without ending the report. Only after the
 * last row does a cleared flag become an exception, so the user sees the whole list first.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "hzl_errors.h"
#include "launcher_check.h"
#include "launcher_image.h"
#include "payload_set.h"
#include "scratch_folder.h"
#include "sha256.h"
#include "whole_file.h"

namespace {

// The row's line after its names, and whether the row is as it should be.
std::string RowText(const LauncherImage& image, const PayloadRow& row, ScratchFolder& scratch, bool& good) {
    const FoundResource* found = FindPayload(image, row);
    if (found == nullptr) {
        good = false;
        return "missing";
    }
    // A row without a plain name is not compressed, so its size is all there is to tell.
    if (*row.plainName == '\0') {
        return SizeText(found->size, nullptr);
    }
    const std::string packed = scratch.File(row.fileName);
    const std::string expandedPath = scratch.File(row.plainName);
    // ExpandRow works on paths, so the resource's bytes go to a scratch file first.
    WriteWholeFile(packed, ResourceBytes(image.file, *found));
    try {
        const std::uint64_t expanded = ExpandRow(row.fileName, packed, expandedPath);
        return SizeText(found->size, &expanded) + ", expands cleanly";
    } catch (const EHzlError& failure) {
        // The failure becomes part of the row's line, and the rows after it are still listed.
        good = false;
        return SizeText(found->size, nullptr) + ", does not expand: " + failure.Message();
    }
}

void List(const std::string& launcherPath) {
    const LauncherImage image = ReadLauncherImage(launcherPath);
    RequireAnyPayload(image);
    std::printf("launcher: %s\n", launcherPath.c_str());
    std::printf("sha-256:  %s\n", Sha256Hex(image.file).c_str());
    bool good = PrintImageChecks(image);
    std::printf("version strings:\n");
    for (const auto& [key, value] : LauncherVersionStrings(image)) {
        std::printf("  %-17s %s\n", key.c_str(), value.c_str());
    }
    const LauncherDigest digest = ReadLauncherDigest(image, good);
    std::printf("payload:\n");
    // One folder serves all rows and is removed when the function is left, also by the exception
    // below.
    ScratchFolder scratch;
    for (const PayloadRow& row : PayloadRows) {
        const std::string text = RowText(image, row, scratch, good);
        std::printf("  %s  %-18s %s\n", row.storedName, row.fileName, text.c_str());
        if (const FoundResource* found = FindPayload(image, row)) {
            std::printf("         %s\n", RowDigestText(image, *found, digest, good).c_str());
        }
    }
    if (!good) {
        throw FailsACheck(launcherPath);
    }
}

}  // namespace

void ListCommand(const Arguments& arguments) {
    List(Operands(arguments, 1, 1)[0].path);
}
