#include "hzl_errors.h"

EHzlError CannotReadFile(const std::string& path, const std::string& reason) {
    return EHzlError("cannot read " + path + ": " + reason);
}

EHzlError CannotWriteFile(const std::string& path, const std::string& reason) {
    return EHzlError("cannot write " + path + ": " + reason);
}

EHzlError SetLacksFile(const std::string& folder, const std::string& name, const std::string& plain) {
    std::string message = "the installation set " + folder + " lacks " + name;
    if (!plain.empty()) {
        message += " (or " + plain + " to pack it from)";
    }
    return EHzlError(message);
}

EHzlError DoesNotExpand(const std::string& name, const std::string& path, const std::string& reason) {
    return EHzlError(name + " (" + path + ") does not expand: " + reason);
}

EHzlError NotItsSource(const std::string& name, const std::string& source) {
    return EHzlError(name + " does not expand to its source " + source);
}

EHzlError NotALauncher(const std::string& path, const std::string& reason) {
    return EHzlError(path + " is not a launcher: " + reason);
}

EHzlError NotAStub(const std::string& path, const std::string& reason) {
    return EHzlError(path + " is not a launcher stub: " + reason);
}

EHzlError NoStubFound(const std::string& places) {
    return EHzlError("no launcher stub found (looked for " + places + "); give one with --stub");
}

EHzlError BadIcon(const std::string& path, const std::string& reason) {
    return EHzlError("cannot use the icon " + path + ": " + reason);
}

EHzlError NameLeavesFolder(const std::string& name) {
    return EHzlError("the file name \"" + name + "\" would leave the output folder");
}
