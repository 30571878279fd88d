#include "staged_output.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace {

std::string RandomSuffix() {
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    return suffix;
}

}  // namespace

StagedOutput::StagedOutput(std::string targetPath) : targetPath_(std::move(targetPath)) {
    std::error_code ignored;
    do {
        temporaryPath_ = targetPath_ + ".tmp" + RandomSuffix();
    } while (std::filesystem::exists(temporaryPath_, ignored));
    cleanup_ = std::make_unique<InterruptCleanup>(temporaryPath_);
}

StagedOutput::~StagedOutput() {
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(temporaryPath_, ignored);
    }
}

void StagedOutput::Commit() {
    std::error_code error;
    std::filesystem::rename(temporaryPath_, targetPath_, error);
    if (error) {
        throw EStagedOutputError("cannot move the finished output into place as " + targetPath_ + ": " +
                                 error.message());
    }
    committed_ = true;
}
