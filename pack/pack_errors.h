#pragma once

#include <string>
#include <utility>

#include "exception.h"

// Failures of the packer: files that cannot be read or written, inputs too
// large for the container.
class EPackError : public Exception {
public:
    explicit EPackError(std::string message) : Exception("EPackError", std::move(message)) {}
};

// Each failure's text is built here and nowhere else.
EPackError CannotRead(const std::string& path, const std::string& reason);
EPackError TooLarge(const std::string& path);
EPackError CannotWrite(const std::string& path, const std::string& reason);
