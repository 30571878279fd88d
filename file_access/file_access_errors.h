#pragma once

#include <string>
#include <utility>

#include "exception.h"

// A file that cannot be read or written, named with the system's reason.
class EFileAccessError : public Exception {
public:
    explicit EFileAccessError(std::string message) : Exception("EFileAccessError", std::move(message)) {}
};

// Each failure's text is built here and nowhere else.
EFileAccessError CannotRead(const std::string& path, const std::string& reason);
EFileAccessError CannotWrite(const std::string& path, const std::string& reason);

// The reason that the C library gives for its last failure (errno).
std::string LastSystemError();
