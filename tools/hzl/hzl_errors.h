#pragma once

#include <string>
#include <utility>

#include "exception.h"

// Failures of hzl's launcher commands: files that cannot be read or
// written, an installation set that is incomplete or does not expand, a
// program that is not a launcher.
class EHzlError : public Exception {
public:
    explicit EHzlError(std::string message) : Exception("EHzlError", std::move(message)) {}
};

// Each failure's text is built here and nowhere else.
EHzlError CannotReadFile(const std::string& path, const std::string& reason);
EHzlError CannotWriteFile(const std::string& path, const std::string& reason);
EHzlError SetLacksFile(const std::string& folder, const std::string& name, const std::string& plain);
EHzlError DoesNotExpand(const std::string& name, const std::string& path, const std::string& reason);
EHzlError NotItsSource(const std::string& name, const std::string& source);
EHzlError NotALauncher(const std::string& path, const std::string& reason);
EHzlError NotAStub(const std::string& path, const std::string& reason);
EHzlError NoStubFound(const std::string& places);
EHzlError BadIcon(const std::string& path, const std::string& reason);
EHzlError NameLeavesFolder(const std::string& name);
