#pragma once

#include <string>
#include <utility>

#include "exception.h"

// A program file that is not what it must be: not a PE image, a field that
// points outside the file, a resource tree that cannot be read or written.
// The message says what is wrong, without the file's name; the caller adds
// it.
class EImageError : public Exception {
public:
    explicit EImageError(std::string message) : Exception("EImageError", std::move(message)) {}
};
