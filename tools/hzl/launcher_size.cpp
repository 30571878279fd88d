/*
 * Warns on stderr about a written launcher whose size passes a fixed limit; a size that cannot be
 * read gives no warning.
 */
#include "launcher_size.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hzl_errors.h"

void WarnIfLarge(const std::string& outputPath) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(outputPath, error);
    if (!error && size > LargestKnownToStart) {
        std::fprintf(stderr, "hzl: %s\n", LargeLauncherWarning(outputPath, size, LargestKnownToStart).c_str());
    }
}
