/*
 * Accepts a name only if it stays a single entry within its folder, and raises an error for
 * others.
 */
#include "payload_file_name.h"

#include "hzl_errors.h"

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        // Without the cast, bytes from 0x80 on could be negative and be refused as control
        // characters.
        if (static_cast<unsigned char>(c) < 0x20 || std::string("/\\:*?\"<>|").find(c) != std::string::npos) {
            return false;
        }
    }
    return true;
}

void RequireFileNameInFolder(const std::string& name) {
    if (!IsPlainFileName(name)) {
        throw NameLeavesFolder(name);
    }
}
