#pragma once

#include <string>
#include <utility>

#include "exception.h"
#include "file_access_errors.h"

// An input too large for the container; files that cannot be read or
// written raise EFileAccessError.
class EPackError : public Exception {
public:
    explicit EPackError(std::string message) : Exception("EPackError", std::move(message)) {}
};

// Each failure's text is built here and nowhere else.
EPackError TooLarge(const std::string& path);
EFileAccessError InputChanged(const std::string& path);
