#pragma once

#include <string>

// The text of a wide path in the given ANSI code page, only when every
// character converts exactly: a best-fit replacement (an "l" for an "ł")
// would name another folder. False for an empty path too.
bool ToExactAnsi(const std::wstring& wide, unsigned codePage, std::string& ansi);
