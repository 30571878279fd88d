#pragma once

#include <string>

// Conversions between the ANSI paths of the payload's files and the wide,
// extended paths through which the working folder is cleared, pinned and
// checked.

// The wide form of an ANSI text (the process's ANSI code page).
std::wstring ToWide(const std::string& ansi);

// For messages only: names that have no exact ANSI form are shown best-fit.
std::string ToDisplayAnsi(const std::wstring& wide);

// The form of an absolute path that the file calls take as it stands: no
// trailing dot or space is dropped from a name, and no length limit applies.
std::wstring ExtendedPath(const std::wstring& path);

// A path as messages show it, without the extended prefix.
std::string DisplayPath(const std::wstring& path);
