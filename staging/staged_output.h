#pragma once

#include <memory>
#include <string>
#include <utility>

#include "exception.h"
#include "interrupt_cleanup.h"

// An output file that appears under its name only when it is complete. It is
// written under a temporary name in the same folder and then renamed over
// the target in one step, so a failure, or an interrupt (SIGINT, SIGTERM),
// never leaves a partial file under the target's name, and an older file of
// that name stays until the new one replaces it.
//
// An interrupt deletes the temporary file (InterruptCleanup) and ends the
// process as the signal would have.
// The finished output cannot be moved into place.
class EStagedOutputError : public Exception {
public:
    explicit EStagedOutputError(std::string message) : Exception("EStagedOutputError", std::move(message)) {}
};

class StagedOutput {
public:
    // Chooses a temporary name beside `targetPath` that no file has yet; it
    // creates nothing.
    explicit StagedOutput(std::string targetPath);
    // Deletes the temporary file unless it has been committed.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Where to write the output.
    const std::string& TemporaryPath() const { return temporaryPath_; }

    // Renames the written temporary file to the target, replacing a file
    // there. Raises EStagedOutputError when that fails; the temporary file is
    // then deleted by the destructor.
    void Commit();

private:
    std::string targetPath_;
    std::string temporaryPath_;
    bool committed_ = false;
    std::unique_ptr<InterruptCleanup> cleanup_;
};
