/*
 * Turns failures into exceptions that are returned, not thrown, so the throw stands at the caller.
 */
#include "file_access_errors.h"

#include <cerrno>
#include <cstring>

EFileAccessError CannotRead(const std::string& path, const std::string& reason) {
    return EFileAccessError("cannot read " + path + ": " + reason);
}

EFileAccessError CannotWrite(const std::string& path, const std::string& reason) {
    return EFileAccessError("cannot write " + path + ": " + reason);
}

// Call before anything else can change errno.
std::string LastSystemError() {
    return std::strerror(errno);
}
