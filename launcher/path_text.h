#pragma once

#include <string>

// Path texts of the working folder: 8-bit strings in the ANSI code page,
// with the backslash as separator.

// The path with one backslash added when its last character is not one; an
// empty path stays empty.
std::string WithTrailingBackslash(const std::string& path);

// The path up to and including its last backslash or colon, or an empty
// string when it holds neither.
std::string ParentFolderOf(const std::string& path);
