#pragma once

#include <string>

// Command-line argument index as UTF-8 text. On Windows the narrow argv is
// in the ANSI code page, which cannot hold every character of a version
// string, so the argument is taken from the UTF-16 command line; elsewhere
// argv is taken to be UTF-8 already.
std::string ArgumentAsUtf8(char** argv, int index);
