#pragma once

#include <functional>
#include <string>
#include <utility>

#include "exception.h"

// The finished output cannot be moved into place.
class EStagedOutputError : public Exception {
public:
    explicit EStagedOutputError(std::string message) : Exception("EStagedOutputError", std::move(message)) {}
};

// Writes targetPath through write, which is given a free temporary path
// beside it: renamed over the target when write returns, deleted when write
// or the rename (EStagedOutputError) raises, or on SIGINT or SIGTERM. An
// older target stays as it was until then.
void WriteStaged(const std::string& targetPath, const std::function<void(const std::string& temporaryPath)>& write);
