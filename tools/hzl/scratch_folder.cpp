/*
 * Makes a folder with a random name under the system's temporary one, hands out paths in it, and
 * removes it with its contents on destruction.
 */
#include "scratch_folder.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "file_access_errors.h"

ScratchFolder::ScratchFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        throw CannotWrite("the temporary folder", error.message());
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("hzl-" + std::to_string(random()));
        // True only if this call made the folder; a name already taken gives false, and another is
        // tried.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.string();
            folderCleanup_ = std::make_unique<InterruptCleanup>(path_);
            return;
        }
    }
    throw CannotWrite((base / "hzl-*").string(), error ? error.message() : "no free name");
}

ScratchFolder::~ScratchFolder() {
    // The cleanup objects go first, before the folder they were made for is removed.
    fileCleanups_.clear();
    folderCleanup_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& name) {
    const std::string path = (std::filesystem::path(path_) / name).string();
    // A name asked for again gets the same path without a second cleanup entry.
    for (const std::string& known : files_) {
        if (known == path) {
            return path;
        }
    }
    files_.push_back(path);
    fileCleanups_.emplace_back(files_.back());
    return path;
}
