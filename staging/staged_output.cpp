/*
 * Has the caller fill a temporary file and renames it over the target, so that a failed write
 * leaves the target alone. The path is registered for interrupts before writing starts, and an
 * exception removes the file before it travels on.
 */
#include "staged_output.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "interrupt_cleanup.h"

namespace {

std::string RandomSuffix() {
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    return suffix;
}

std::string FreeTemporaryPath(const std::string& targetPath) {
    std::string path;
    std::error_code ignored;
    do {
        // Beside the target, so that the rename stays within one folder: "a.exe" may become
        // "a.exe.tmp0012ab9f".
        path = targetPath + ".tmp" + RandomSuffix();
    } while (std::filesystem::exists(path, ignored));
    return path;
}

}  // namespace

void WriteStaged(const std::string& targetPath, const std::function<void(const std::string& temporaryPath)>& write) {
    const std::string temporaryPath = FreeTemporaryPath(targetPath);
    // Declared after the string whose characters it points to, so that it is destroyed first.
    const InterruptCleanup cleanup(temporaryPath);
    try {
        write(temporaryPath);
        std::error_code error;
        std::filesystem::rename(temporaryPath, targetPath, error);
        if (error) {
            throw EStagedOutputError("cannot move the finished output into place as " + targetPath + ": " +
                                     error.message());
        }
    } catch (...) {
        // A failed removal is ignored, so that the caller gets the original exception.
        std::error_code ignored;
        std::filesystem::remove(temporaryPath, ignored);
        throw;
    }
}
