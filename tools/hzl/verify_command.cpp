/*
 * Checks a launcher's image and payload rows, and compares the rows with a folder of payload files
 * if one is given. Findings gather in one flag, good, which the checks may only turn false, so a
 * bad row does not hide the report on the rows after it. Verify throws only once everything is
 * printed. Rows with a plain form are expanded in a scratch folder, and AgainstSet uses the result
 * when the set holds just the plain file.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "entry_kind.h"
#include "hzl_errors.h"
#include "launcher_check.h"
#include "launcher_image.h"
#include "payload_set.h"
#include "scratch_folder.h"
#include "whole_file.h"

namespace {

// The row against the set's file: its own form, or the plain file that
// hzl build packed it from. Returns the text after the digest's.
std::string AgainstSet(const std::vector<std::uint8_t>& bytes, const std::string& expandedPath,
                       const PayloadRow& row, const std::string& folder, bool& good) {
    const std::filesystem::path given = std::filesystem::path(folder) / row.fileName;
    // EntryKind gives an empty string for a regular file. The row's own form takes precedence: if
    // it is there but differs, the plain file is not consulted.
    if (EntryKind(given.string()).empty()) {
        if (ReadWholeFile(given.string()) == bytes) {
            return "; the set's " + std::string(row.fileName) + " is the same";
        }
        good = false;
        return "; DIFFERS from the set's " + std::string(row.fileName);
    }
    const std::filesystem::path plain = std::filesystem::path(folder) / row.plainName;
    if (*row.plainName != '\0' && EntryKind(plain.string()).empty()) {
        // An empty expandedPath means the row did not expand, which counts as a mismatch here.
        if (!expandedPath.empty() && ReadWholeFile(expandedPath) == ReadWholeFile(plain.string())) {
            return "; expands to the set's " + std::string(row.plainName);
        }
        good = false;
        return "; DOES NOT EXPAND to the set's " + std::string(row.plainName);
    }
    good = false;
    return "; the set has no " + std::string(row.fileName);
}

void Verify(const std::string& launcherPath, const std::string& folder) {
    const LauncherImage image = ReadLauncherImage(launcherPath);
    RequireAnyPayload(image);
    // Checked before the first line is printed, so a wrong folder argument gives no partial
    // report.
    if (!folder.empty() && EntryKind(folder) != "a folder") {
        throw NotAFolder(folder);
    }
    std::printf("launcher: %s\n", launcherPath.c_str());
    bool good = PrintImageChecks(image);
    const LauncherDigest digest = ReadLauncherDigest(image, good);
    std::printf("payload:\n");
    // Outlives the loop because AgainstSet reads the expanded files from it; its destructor
    // removes them, also when an exception leaves this function.
    ScratchFolder scratch;
    for (const PayloadRow& row : PayloadRows) {
        const std::string name = row.storedName;
        const FoundResource* found = FindPayload(image, row);
        if (found == nullptr) {
            std::printf("  %s  %-18s missing\n", name.c_str(), row.fileName);
            good = false;
            // A missing row has no bytes to digest, expand or compare with the set.
            continue;
        }
        std::string text = RowDigestText(image, *found, digest, good);
        const std::vector<std::uint8_t> bytes = ResourceBytes(image.file, *found);
        std::string expandedPath;
        if (*row.plainName != '\0') {
            const std::string packed = scratch.File(row.fileName);
            WriteWholeFile(packed, bytes);
            try {
                ExpandRow(row.fileName, packed, scratch.File(row.plainName));
                // Set only after ExpandRow has returned, so a failed expansion leaves it empty for
                // AgainstSet.
                expandedPath = scratch.File(row.plainName);
            } catch (const EHzlError& failure) {
                good = false;
                text += "; does not expand: " + failure.Message();
            }
        }
        if (!folder.empty()) {
            text += AgainstSet(bytes, expandedPath, row, folder, good);
        }
        std::printf("  %s  %-18s %s\n", name.c_str(), row.fileName, text.c_str());
    }
    if (!good) {
        throw FailsACheck(launcherPath);
    }
    std::printf("verified: every check passed\n");
}

}  // namespace

void VerifyCommand(const Arguments& arguments) {
    const Arguments operands = Operands(arguments, 1, 2);
    // An empty folder stands for no set, which skips the comparison.
    Verify(operands[0].path, operands.size() == 2 ? operands[1].path : "");
}
