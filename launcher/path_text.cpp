/*
 * Cuts and joins path texts by looking at their characters alone; the file system is never asked.
 */
#include "path_text.h"

std::string WithTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\') return path;
    return path + '\\';
}

std::string ParentFolderOf(const std::string& path) {
    const auto separator = path.find_last_of("\\:");
    if (separator == std::string::npos) return std::string();
    return path.substr(0, separator + 1);
}
