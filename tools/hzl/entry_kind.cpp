/*
 * Maps the file type that a path leads to onto a word for messages; a query that fails is not
 * reported but ends in the default case.
 */
#include "entry_kind.h"

#include <filesystem>
#include <system_error>

std::string EntryKind(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
    case fs::file_type::regular:
        return "";
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    case fs::file_type::not_found:
        // fs::status follows links, so only symlink_status can tell a broken link from nothing.
        return fs::is_symlink(fs::symlink_status(path, error)) ? "a dangling link" : "missing";
    default:
        return "not a plain file";
    }
}
