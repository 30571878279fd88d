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

// Writes the output at targetPath through write, which is given a free
// temporary path beside the target. When write returns, that file is renamed
// over the target in one step; when write raises, or the rename does
// (EStagedOutputError), it is deleted and the failure passed on, as it is on
// an interrupt (SIGINT, SIGTERM). So no partial file ever stands under the
// target's name, and an older one stays until the new one replaces it.
void WriteStaged(const std::string& targetPath, const std::function<void(const std::string& temporaryPath)>& write);
