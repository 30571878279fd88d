#include "staged_output.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace {

// The temporary file that an interrupt must delete, if any. The handler
// reads it without locking, so it is published as one atomic pointer into a
// string that lives while it is published.
std::atomic<const char*> interruptedFile{nullptr};

extern "C" void DeleteOnInterrupt(int signal) {
    if (const char* path = interruptedFile.load()) {
        std::remove(path);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int HandledSignals[] = {SIGINT, SIGTERM};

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
    interruptedFile.store(temporaryPath_.c_str());
    for (const int signal : HandledSignals) {
        std::signal(signal, DeleteOnInterrupt);
    }
}

StagedOutput::~StagedOutput() {
    for (const int signal : HandledSignals) {
        std::signal(signal, SIG_DFL);
    }
    interruptedFile.store(nullptr);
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
